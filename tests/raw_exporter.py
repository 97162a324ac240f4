"""A buffer exporter whose Py_buffer record is filled field by field from Python.

Real exporters (NumPy, memoryview, _testbuffer) always hand out consistent records: a format
that matches the item size, strides present, the exporting object set. The view conversion
must also cope with records that no such exporter produces (a NULL format, an item size of 0,
suboffsets without strides, an empty exporting object), and the tests must see whether, and
in which state, the exporter's release procedure ran. This type is built with
PyType_FromSpec through ctypes, its buffer slots being ctypes callbacks.
"""

import ctypes

_api = ctypes.pythonapi
_ssize = ctypes.c_ssize_t


class PyBuffer(ctypes.Structure):
    _fields_ = [
        ("buf", ctypes.c_void_p),
        ("obj", ctypes.c_void_p),
        ("len", _ssize),
        ("itemsize", _ssize),
        ("readonly", ctypes.c_int),
        ("ndim", ctypes.c_int),
        ("format", ctypes.c_char_p),
        ("shape", ctypes.POINTER(_ssize)),
        ("strides", ctypes.POINTER(_ssize)),
        ("suboffsets", ctypes.POINTER(_ssize)),
        ("internal", ctypes.c_void_p),
    ]


class _Slot(ctypes.Structure):
    _fields_ = [("slot", ctypes.c_int), ("pfunc", ctypes.c_void_p)]


class _TypeSpec(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char_p),
        ("basicsize", ctypes.c_int),
        ("itemsize", ctypes.c_int),
        ("flags", ctypes.c_uint),
        ("slots", ctypes.POINTER(_Slot)),
    ]


_GETBUFFER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.py_object, ctypes.POINTER(PyBuffer), ctypes.c_int)
_RELEASEBUFFER = ctypes.CFUNCTYPE(None, ctypes.py_object, ctypes.POINTER(PyBuffer))

_api.Py_IncRef.argtypes = [ctypes.py_object]
_api.Py_IncRef.restype = None
_api.PyErr_Occurred.restype = ctypes.c_void_p
_api.PyType_FromSpec.argtypes = [ctypes.POINTER(_TypeSpec)]
_api.PyType_FromSpec.restype = ctypes.py_object


def _exception_pending():
    # pythonapi raises the pending exception after any call, which takes it out of the error
    # state; the release procedure is only meant to run with none pending, so that is fine.
    try:
        _api.PyErr_Occurred()
    except BaseException:
        return True
    return False


def _array(values):
    if values is None:
        return None
    return (_ssize * max(len(values), 1))(*values)


@_GETBUFFER
def _getbuffer(exporter, view, flags):
    exporter.request_flags.append(flags)
    v = view.contents
    v.buf = ctypes.addressof(exporter.memory) + exporter.offset
    if exporter.leave_obj_empty:
        v.obj = None
    else:
        _api.Py_IncRef(exporter)
        v.obj = id(exporter)
    v.len = exporter.length
    v.itemsize = exporter.itemsize
    v.readonly = 0
    v.ndim = exporter.ndim
    v.format = exporter.format
    v.shape = exporter._shape
    v.strides = exporter._strides
    v.suboffsets = exporter._suboffsets
    v.internal = None
    exporter.held += 1
    return 0


@_RELEASEBUFFER
def _releasebuffer(exporter, view):
    exporter.pending_at_release.append(_exception_pending())
    exporter.held -= 1


_name = b"raw_exporter.RawBase"
_slots = (_Slot * 3)(
    _Slot(1, ctypes.cast(_getbuffer, ctypes.c_void_p)),  # Py_bf_getbuffer
    _Slot(2, ctypes.cast(_releasebuffer, ctypes.c_void_p)),  # Py_bf_releasebuffer
    _Slot(0, None),
)
_PY_TPFLAGS_DEFAULT = 1 << 18
_PY_TPFLAGS_BASETYPE = 1 << 10
_type_spec = _TypeSpec(_name, ctypes.sizeof(ctypes.c_void_p) * 2, 0,
              _PY_TPFLAGS_DEFAULT | _PY_TPFLAGS_BASETYPE, _slots)
_RawBase = _api.PyType_FromSpec(ctypes.byref(_type_spec))


class RawExporter(_RawBase):
    """Exports `nbytes` of zeroed memory with exactly the record fields given.

    `offset` is where the data pointer lands in that memory (negative strides need it past the
    start); None for `format`, `strides` or `suboffsets` exports a NULL pointer.
    """

    def __init__(self, nbytes, shape, *, strides=None, suboffsets=None, format=b"B",
                 itemsize=1, offset=0, length=None, leave_obj_empty=False):
        self.memory = (ctypes.c_ubyte * max(nbytes, 1))()
        self.offset = offset
        self.length = nbytes if length is None else length
        self.itemsize = itemsize
        self.ndim = len(shape)
        self.format = format
        self._shape = _array(shape)
        self._strides = _array(strides)
        self._suboffsets = _array(suboffsets)
        self.leave_obj_empty = leave_obj_empty
        self.request_flags = []
        self.pending_at_release = []
        self.held = 0  # buffers handed out and not yet released

    def data(self):
        return bytes(self.memory)
