"""Pixel array views, reached through the outline function with a fake pygame.

The outline function always takes both views, so a fake whose surfarray hands back the
exporter under test reaches every path of the conversion: `pixels3d` becomes the colour view
(failures reported at line 35), `pixels_alpha` the alpha view (line 36). Every call made
through the `draw` fixture also checks that no buffer and no reference stays behind.
"""

import itertools
import sys
import types

import numpy as np
import pytest
from numpy.lib.stride_tricks import as_strided

import _testbuffer
from entries import OUTLINE, module_entries
from raw_exporter import RawExporter
from vestra_ui.fast.shapes import fast_shapes

W, H = 7, 5
RADIUS, STROKE = 2, 2.0
COLOR = (10, 20, 30)
RGB_LINE, ALPHA_LINE, BINDING_LINE = 35, 36, 19


def rgb_array(shape=(W, H, 3)):
    return np.zeros(shape, np.uint8)


def alpha_array(shape=(W, H)):
    return np.zeros(shape, np.uint8)


def assert_released(exporter):
    if isinstance(exporter, RawExporter):
        # With the exporting object left empty the release reaches None, not the exporter.
        assert exporter.held == (len(exporter.request_flags) if exporter.leave_obj_empty else 0)
        assert exporter.request_flags == [29] * len(exporter.request_flags)  # PyBUF_RECORDS
        assert not any(exporter.pending_at_release)


@pytest.fixture
def draw(monkeypatch):
    def draw(rgb, alpha, size=(W, H), color=COLOR):
        surface = object()
        fake = types.SimpleNamespace(
            Surface=lambda size, flags: surface,
            SRCALPHA=0x10000,
            surfarray=types.SimpleNamespace(pixels3d=lambda s: rgb, pixels_alpha=lambda s: alpha),
        )
        monkeypatch.setattr(fast_shapes, "pygame", fake)
        before = [sys.getrefcount(rgb), sys.getrefcount(alpha)]
        try:
            result = fast_shapes._create_outlined_rounded_rect_sdf(size, RADIUS, STROKE, color)
        finally:
            # Runs while a failure is still propagating: the buffers must be back by then.
            assert [sys.getrefcount(rgb), sys.getrefcount(alpha)] == before
            assert_released(rgb)
            assert_released(alpha)
        assert result is surface
        return result

    return draw


def fails(draw, error, message, line, rgb, alpha, **kwargs):
    with pytest.raises(error) as info:
        draw(rgb, alpha, **kwargs)
    assert str(info.value) == message
    assert module_entries(info.value)[-2:] == [(OUTLINE, BINDING_LINE), (OUTLINE, line)]
    return info.value


@pytest.fixture(scope="module")
def reference_alpha():
    """Alpha bytes of the drawing, as written through plain row-major arrays."""
    fake_surface = object()
    saved = fast_shapes.pygame
    rgb, alpha = rgb_array(), alpha_array()
    fast_shapes.pygame = types.SimpleNamespace(
        Surface=lambda size, flags: fake_surface, SRCALPHA=0,
        surfarray=types.SimpleNamespace(pixels3d=lambda s: rgb, pixels_alpha=lambda s: alpha))
    try:
        fast_shapes._create_outlined_rounded_rect_sdf((W, H), RADIUS, STROKE, COLOR)
    finally:
        fast_shapes.pygame = saved
    assert (rgb == COLOR).all()
    assert len(np.unique(alpha)) > 3  # enough distinct bytes to tell misplaced writes apart
    return alpha


# --- Strides ---------------------------------------------------------------------------------

def expected_memory(nbytes, offset, shape, strides, values):
    """Memory after the pixel loop's writes, made in its order: y outer, x inner, channels."""
    memory = bytearray(nbytes)
    for y, x in itertools.product(range(shape[1]), range(shape[0])):
        for index, value in values(x, y):
            memory[offset + sum(i * s for i, s in zip(index, strides))] = value
    return bytes(memory)


def raw_layout(shape, strides):
    """Exporter over exactly the bytes the strides reach, with 4 guard bytes either side."""
    low = sum(min(0, (n - 1) * s) for n, s in zip(shape, strides))
    high = sum(max(0, (n - 1) * s) for n, s in zip(shape, strides))
    offset = 4 - low
    nbytes = offset + high + 1 + 4
    return nbytes, offset


ROW_MAJOR_RGB, ROW_MAJOR_ALPHA = (3 * H, 3, 1), (H, 1)

# (case, colour view strides, alpha view strides); None: the exporter gives no strides.
STRIDE_CASES = [
    ("row-major", ROW_MAJOR_RGB, ROW_MAJOR_ALPHA),
    ("absent, taken as row-major", None, None),
    ("column-major", (1, W, W * H), (1, W)),
    ("gaps between elements", (8 * H, 8, 2), (3 * H, 3)),
    ("x negative", (-3 * H, 3, 1), (-H, 1)),
    ("y and channel negative", (3 * H, -3, -1), (1, -W)),
    ("x zero", (0, 3, 1), (0, 1)),
    ("channel zero", (3 * H, 3, 0), (H, 1)),
    ("all zero", (0, 0, 0), (0, 0)),
]


@pytest.mark.parametrize("rgb_strides, alpha_strides",
                         [case[1:] for case in STRIDE_CASES], ids=[c[0] for c in STRIDE_CASES])
def test_pixels_land_where_the_strides_say(draw, reference_alpha, rgb_strides, alpha_strides):
    rgb_layout = raw_layout((W, H, 3), rgb_strides or ROW_MAJOR_RGB)
    alpha_layout = raw_layout((W, H), alpha_strides or ROW_MAJOR_ALPHA)
    rgb = RawExporter(rgb_layout[0], (W, H, 3), offset=rgb_layout[1], strides=rgb_strides)
    alpha = RawExporter(alpha_layout[0], (W, H), offset=alpha_layout[1], strides=alpha_strides)

    draw(rgb, alpha)

    assert rgb.data() == expected_memory(
        *rgb_layout, (W, H, 3), rgb_strides or ROW_MAJOR_RGB,
        lambda x, y: [((x, y, c), COLOR[c]) for c in range(3)])
    assert alpha.data() == expected_memory(
        *alpha_layout, (W, H), alpha_strides or ROW_MAJOR_ALPHA,
        lambda x, y: [((x, y), reference_alpha[x, y])])


def numpy_layouts():
    def flipped(base):
        return base[(slice(None, None, -1),) * base.ndim]

    def gapped(base):
        big = np.full(tuple(2 * n for n in base.shape), 7, np.uint8)
        return big, big[(slice(None, None, 2),) * base.ndim]

    return {
        "row-major": lambda shape: (b := np.full(shape, 7, np.uint8), b),
        "transposed": lambda shape: (b := np.full(shape[::-1], 7, np.uint8), b.T),
        "flipped": lambda shape: (b := np.full(shape, 7, np.uint8), flipped(b)),
        "gapped": lambda shape: gapped(np.empty(shape, np.uint8)),
    }


@pytest.mark.parametrize("layout", list(numpy_layouts()))
def test_numpy_views_of_any_layout(draw, reference_alpha, layout):
    make = numpy_layouts()[layout]
    rgb_base, rgb = make((W, H, 3))
    alpha_base, alpha = make((W, H))

    draw(rgb, alpha)

    assert (rgb == COLOR).all()
    assert np.array_equal(alpha, reference_alpha)
    # Nothing outside the arrays' own elements was touched.
    rgb[...] = 7
    alpha[...] = 7
    assert (rgb_base == 7).all() and (alpha_base == 7).all()


def test_zero_stride_array_from_numpy(draw, reference_alpha):
    column = np.zeros(H, np.uint8)
    alpha = as_strided(column, shape=(W, H), strides=(0, 1), writeable=True)
    draw(rgb_array(), alpha)
    assert np.array_equal(column, reference_alpha[W - 1])  # the last pixel of each row wins


# --- Empty buffers ---------------------------------------------------------------------------

@pytest.mark.parametrize("size", [(0, H), (W, 0), (0, 0)])
def test_empty_arrays_are_held_and_released(draw, size):
    w, h = size
    draw(rgb_array((w, h, 3)), alpha_array((w, h)), size=size)


def test_empty_buffer_skips_the_addressing_checks(draw):
    # Suboffsets in use, and no strides: harmless when there is no byte to address.
    rgb = RawExporter(0, (0, H, 3), suboffsets=(0, 0, 0))
    alpha = RawExporter(0, (0, H), suboffsets=(0, 0))
    draw(rgb, alpha, size=(0, H))


# --- Number of axes, item format, item size -----------------------------------------------

def test_wrong_number_of_axes(draw):
    fails(draw, ValueError, "Buffer has wrong number of dimensions (expected 3, got 2)",
          RGB_LINE, alpha_array(), alpha_array())
    fails(draw, ValueError, "Buffer has wrong number of dimensions (expected 2, got 3)",
          ALPHA_LINE, rgb_array(), rgb_array())


def type_mismatch(got):
    return f"Buffer dtype mismatch, expected 'uint8_t' but got {got}"


def expected_end(got):
    return f"Buffer dtype mismatch, expected end but got {got}"


def not_understood(char):
    return f"Does not understand character buffer dtype format string ('{char}')"


PASSING_FORMATS = ["B", "=B", "<B", "^B", "@B", "1B", "?", "c", " B", "\r\nB\n", ":name:B",
                   "T{B}", "T{:a:B}", "T{T{B}}", "Bx", "B2x", "()B", "B0B", "<T{=B:x:}3x",
                   # A repeated group without the item repeats nothing that matters.
                   "2T{}B", "3T{:a:}B", "B2T{x}", "T{B}2T{}", "T{B"]

FAILING_FORMATS = [
    ("b", type_mismatch("'signed char'")),
    ("H", type_mismatch("'unsigned short'")),
    ("h", type_mismatch("'short'")),
    ("i", type_mismatch("'int'")),
    ("I", type_mismatch("'unsigned int'")),
    ("l", type_mismatch("'long'")),
    ("L", type_mismatch("'unsigned long'")),
    ("q", type_mismatch("'long long'")),
    ("Q", type_mismatch("'unsigned long long'")),
    ("f", type_mismatch("'float'")),
    ("d", type_mismatch("'double'")),
    ("g", type_mismatch("'long double'")),
    ("Zf", type_mismatch("'complex float'")),
    ("Zd", type_mismatch("'complex double'")),
    ("Zg", type_mismatch("'complex long double'")),
    ("O", type_mismatch("Python object")),
    ("s", type_mismatch("a string")),
    ("10p", type_mismatch("a string")),
    ("", type_mismatch("end")),
    ("x", type_mismatch("end")),
    ("T{}", type_mismatch("end")),
    ("2B", expected_end("'unsigned char'")),
    ("0B", expected_end("'unsigned char'")),
    ("BB", expected_end("'unsigned char'")),
    ("B?", expected_end("'bool'")),
    ("Bxc", expected_end("'char'")),
    ("T{B}B", expected_end("'unsigned char'")),
    # A repeat count before a struct group repeats what it holds.
    ("2T{B}", expected_end("'unsigned char'")),
    ("3T{B}", expected_end("'unsigned char'")),
    ("2T{B}x", expected_end("'unsigned char'")),
    ("2T{?", expected_end("'bool'")),
    ("T{2T{c}}", expected_end("'char'")),
    ("B2T{B}", expected_end("'unsigned char'")),
    ("2T{}", type_mismatch("end")),
    ("2T{b}", type_mismatch("'signed char'")),
    ("2T{x}B", "Buffer dtype mismatch; next field is at offset 2 but 0 expected"),
    ("3T{2T{x}}B", "Buffer dtype mismatch; next field is at offset 6 but 0 expected"),
    ("x2T{x}B", "Buffer dtype mismatch; next field is at offset 3 but 0 expected"),
    ("0T{B}", "Cannot handle repeated arrays in format string"),
    ("2T{" * 9 + "B", "Cannot handle repeated arrays in format string"),
    ("xB", "Buffer dtype mismatch; next field is at offset 1 but 0 expected"),
    ("3xB", "Buffer dtype mismatch; next field is at offset 3 but 0 expected"),
    (">B", "Big-endian buffer not supported on little-endian compiler"),
    ("B!", "Big-endian buffer not supported on little-endian compiler"),
    ("TB", "Buffer acquisition: Expected '{' after 'T'"),
    ("BT", "Buffer acquisition: Expected '{' after 'T'"),
    ("Zx", "Unexpected format string character: 'Z'"),
    ("Z", "Unexpected format string character: 'Z'"),
    ("2()B", "Cannot handle repeated arrays in format string"),
    ("(1)B", "Expected 0 dimension(s), got 1"),
    ("(2,3)B", "Expected 0 dimension(s), got 2"),
    ("(4,", "Expected 0 dimension(s), got 1"),
    ("(1x)B", "Expected a comma in format string, got 'x'"),
    ("(12", "Expected a comma in format string, got '\x00'"),
    ("(", "Unexpected end of format string, expected ')'"),
    ("e", not_understood("e")),
    ("P", not_understood("P")),
    ("n", not_understood("n")),
    ("\tB", not_understood("\t")),
    ("B}", not_understood("}")),
    # Unterminated field name: the scan stops at the end of the string.
    ("B:name", not_understood(":")),
]


@pytest.mark.parametrize("format", PASSING_FORMATS)
def test_formats_describing_one_byte_item_pass(draw, format):
    rgb = RawExporter(3 * W * H, (W, H, 3), format=format.encode())
    draw(rgb, alpha_array())
    assert rgb.data() == bytes(COLOR) * (W * H)


@pytest.mark.parametrize("format, message", FAILING_FORMATS)
def test_formats_not_describing_one_byte_item_fail(draw, format, message):
    fails(draw, ValueError, message, RGB_LINE,
          RawExporter(3 * W * H, (W, H, 3), format=format.encode()), alpha_array())


def test_null_format_is_unsigned_bytes(draw):
    alpha = RawExporter(W * H, (W, H), format=None)
    draw(rgb_array(), alpha)
    assert any(alpha.data())


def test_formats_of_real_exporters(draw):
    # memoryview casts and _testbuffer carry the struct module's own spellings.
    for code in "Bc?":
        draw(memoryview(bytearray(3 * W * H)).cast(code, (W, H, 3)), alpha_array())
    draw(rgb_array(), _testbuffer.ndarray([0] * (W * H), shape=[W, H], format="<B",
                                          flags=_testbuffer.ND_WRITABLE))
    fails(draw, ValueError, type_mismatch("'signed char'"), ALPHA_LINE,
          rgb_array(), memoryview(bytearray(W * H)).cast("b", (W, H)))
    fails(draw, ValueError, type_mismatch("'unsigned short'"), ALPHA_LINE,
          rgb_array(), np.zeros((W, H), np.uint16))
    fails(draw, ValueError, expected_end("'unsigned char'"), ALPHA_LINE, rgb_array(),
          _testbuffer.ndarray([(0, 0)] * (W * H), shape=[W, H], format="2B",
                              flags=_testbuffer.ND_WRITABLE))


@pytest.mark.parametrize("itemsize, message", [
    (2, "Item size of buffer (2 bytes) does not match size of 'uint8_t' (1 byte)"),
    (0, "Item size of buffer (0 byte) does not match size of 'uint8_t' (1 byte)"),
])
def test_item_size_must_be_one_byte(draw, itemsize, message):
    fails(draw, ValueError, message, ALPHA_LINE,
          rgb_array(), RawExporter(W * H * 2, (W, H), strides=(2 * H, 2), itemsize=itemsize))


def test_item_size_of_padded_item(draw):
    # A format that passes, over items of two bytes.
    padded = _testbuffer.ndarray([0] * (W * H * 3), shape=[W, H, 3], format="Bx",
                                 flags=_testbuffer.ND_WRITABLE)
    fails(draw, ValueError,
          "Item size of buffer (2 bytes) does not match size of 'uint8_t' (1 byte)",
          RGB_LINE, padded, alpha_array())


# --- Suboffsets --------------------------------------------------------------------------

def test_unused_suboffsets_pass(draw, reference_alpha):
    alpha = RawExporter(W * H, (W, H), strides=(H, 1), suboffsets=(-1, -5))
    draw(rgb_array(), alpha)
    assert alpha.data() == reference_alpha.tobytes()


@pytest.mark.parametrize("dimension", [0, 1, 2])
def test_suboffset_in_use_refuses_direct_access(draw, dimension):
    suboffsets = [-1, -1, -1]
    suboffsets[dimension] = 0
    rgb = RawExporter(3 * W * H, (W, H, 3), strides=ROW_MAJOR_RGB, suboffsets=suboffsets)
    fails(draw, ValueError,
          f"Buffer not compatible with direct access in dimension {dimension}.",
          RGB_LINE, rgb, alpha_array())


def test_suboffsets_without_strides(draw):
    rgb = RawExporter(3 * W * H, (W, H, 3), suboffsets=(-1, -1, -1))
    fails(draw, ValueError, "Buffer exposes suboffsets but no strides", RGB_LINE,
          rgb, alpha_array())
    # Axes of length 1 need no stride; the last one still gets the item size.
    single = RawExporter(1, (1, 1), suboffsets=(-1, -1))
    draw(rgb_array((1, 1, 3)), single, size=(1, 1))
    assert single.data() != b"\x00"
    # The check is per axis, in order: an axis of length 1 still has its suboffset checked.
    fails(draw, ValueError, "Buffer not compatible with direct access in dimension 0.",
          ALPHA_LINE, rgb_array((1, 1, 3)), RawExporter(1, (1, 1), suboffsets=(0, -1)),
          size=(1, 1))


# --- Refused requests ------------------------------------------------------------------------

def read_only_array():
    array = alpha_array()
    array.flags.writeable = False
    return array


@pytest.mark.parametrize("which, line", [("rgb", RGB_LINE), ("alpha", ALPHA_LINE)])
@pytest.mark.parametrize("make, error, message", [
    (lambda: 5, TypeError, "a bytes-like object is required, not 'int'"),
    (lambda: "pixels", TypeError, "a bytes-like object is required, not 'str'"),
    (lambda: bytes(W * H), BufferError, "Object is not writable."),
    (read_only_array, ValueError, "buffer source array is read-only"),
], ids=["int", "str", "bytes", "read-only array"])
def test_refused_buffer_request_propagates(draw, which, line, make, error, message):
    exporter = make()
    rgb, alpha = (exporter, alpha_array()) if which == "rgb" else (rgb_array(), exporter)
    fails(draw, error, message, line, rgb, alpha)


# --- Holders and releases --------------------------------------------------------------------

def test_exporting_object_left_empty(draw, reference_alpha):
    alpha = RawExporter(W * H, (W, H), leave_obj_empty=True)
    draw(rgb_array(), alpha)
    assert alpha.data() == reference_alpha.tobytes()


def test_failure_after_both_views_releases_them_and_keeps_the_exception(draw):
    rgb = RawExporter(3 * W * H, (W, H, 3))
    alpha = RawExporter(W * H, (W, H))
    fails(draw, TypeError, "object of type 'NoneType' has no len()", 38, rgb, alpha,
          color=None)
    assert rgb.pending_at_release == [False] and alpha.pending_at_release == [False]


def test_failed_alpha_view_releases_the_colour_view(draw):
    rgb = RawExporter(3 * W * H, (W, H, 3))
    alpha = RawExporter(W * H, (W, H), format=b"h")
    fails(draw, ValueError, type_mismatch("'short'"), ALPHA_LINE, rgb, alpha)
    assert rgb.pending_at_release == [False] and alpha.pending_at_release == [False]


def test_same_array_for_both_views(draw):
    # Two holders over one exporter, each released on its own.
    shared = RawExporter(3 * W * H, (W, H, 3))
    fails(draw, ValueError, "Buffer has wrong number of dimensions (expected 2, got 3)",
          ALPHA_LINE, shared, shared)
    assert shared.request_flags == [29, 29] and shared.pending_at_release == [False, False]


# --- What the rasteriser makes of a view ----------------------------------------------------

def test_none_instead_of_an_array(draw):
    fails(draw, TypeError, "pixels3d() returned None instead of an array", RGB_LINE,
          None, alpha_array())
    rgb = RawExporter(3 * W * H, (W, H, 3))
    fails(draw, TypeError, "pixels_alpha() returned None instead of an array", ALPHA_LINE,
          rgb, None)
    assert rgb.pending_at_release == [False]


@pytest.mark.parametrize("rgb_shape, alpha_shape, line, message", [
    ((W - 1, H, 3), (W, H), RGB_LINE,
     f"pixels3d() returned an array of shape ({W - 1}, {H}, 3); drawing needs at least ({W}, {H}, 3)"),
    ((W, H, 2), (W, H), RGB_LINE,
     f"pixels3d() returned an array of shape ({W}, {H}, 2); drawing needs at least ({W}, {H}, 3)"),
    ((W, H, 3), (W, H - 1), ALPHA_LINE,
     f"pixels_alpha() returned an array of shape ({W}, {H - 1}); drawing needs at least ({W}, {H})"),
])
def test_arrays_smaller_than_the_surface(draw, rgb_shape, alpha_shape, line, message):
    fails(draw, ValueError, message, line, rgb_array(rgb_shape), alpha_array(alpha_shape))


def test_larger_arrays_are_written_within_the_surface(draw, reference_alpha):
    alpha = alpha_array((W + 2, H + 1))
    draw(rgb_array((W + 1, H, 4)), alpha)
    assert np.array_equal(alpha[:W, :H], reference_alpha)
    assert not alpha[W:].any() and not alpha[:, H:].any()
