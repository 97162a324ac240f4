#include "buffer_format.hpp"

#include <cstring>

namespace vestra::shapes {
namespace {

constexpr const char* element_name = "uint8_t";

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Codes the scan knows as items; any other letter is not understood.
bool is_item_code(char c) noexcept {
    return c != '\0' && std::strchr("B?cbhHiIlLqQfdgOsp", c) != nullptr;
}

bool is_uint8_code(char c) noexcept { return c == 'B' || c == '?' || c == 'c'; }

const char* describe(char code, bool complex) noexcept {
    switch (code) {
        case 'B': return "'unsigned char'";
        case '?': return "'bool'";
        case 'c': return "'char'";
        case 'b': return "'signed char'";
        case 'h': return "'short'";
        case 'H': return "'unsigned short'";
        case 'i': return "'int'";
        case 'I': return "'unsigned int'";
        case 'l': return "'long'";
        case 'L': return "'unsigned long'";
        case 'q': return "'long long'";
        case 'Q': return "'unsigned long long'";
        case 'f': return complex ? "'complex float'" : "'float'";
        case 'd': return complex ? "'complex double'" : "'double'";
        case 'g': return complex ? "'complex long double'" : "'long double'";
        case 'O': return "Python object";
        default: return "a string";  // 's' and 'p'
    }
}

bool fail(const char* message) {
    PyErr_SetString(PyExc_ValueError, message);
    return false;
}

bool type_mismatch(const char* got) {
    PyErr_Format(PyExc_ValueError, "Buffer dtype mismatch, expected %s%s%s but got %s", "'",
                 element_name, "'", got);
    return false;
}

bool expected_end(const char* got) {
    PyErr_Format(PyExc_ValueError, "Buffer dtype mismatch, expected %s%s%s but got %s", "",
                 "end", "", got);
    return false;
}

bool not_understood(char c) {
    PyErr_Format(PyExc_ValueError,
                 "Does not understand character buffer dtype format string ('%c')",
                 static_cast<int>(static_cast<unsigned char>(c)));
    return false;
}

// Reads the digits at `p`; saturates instead of overflowing, since any count other than 0 or
// 1 is refused anyway and pads before the item only need to be told apart from 0.
Py_ssize_t read_number(const char*& p) noexcept {
    Py_ssize_t value = 0;
    for (; is_digit(*p); ++p) {
        const int digit = *p - '0';
        value = value > (PY_SSIZE_T_MAX - digit) / 10 ? PY_SSIZE_T_MAX : value * 10 + digit;
    }
    return value;
}

class item_scan {
public:
    explicit item_scan(const char* format) : p_(format) {}

    bool run() {
        while (*p_ != '\0') {
            if (!step()) return false;
        }
        // A group left open at the end is taken as closed there.
        while (group_depth_ > 0) {
            if (!close_group()) return false;
        }
        return have_item_ || type_mismatch("end");
    }

private:
    bool step() {
        switch (*p_) {
            case ' ':
            case '\r':
            case '\n':
            case '@':
            case '=':
            case '<':  // little-endian is native here
            case '^':
                ++p_;
                return true;
            case '>':
            case '!':
                return fail("Big-endian buffer not supported on little-endian compiler");
            case ':': {
                // A field name is skipped whole; without its closing ':' the scan stops here
                // rather than run past the end.
                const char* close = std::strchr(p_ + 1, ':');
                if (close == nullptr) return not_understood(':');
                p_ = close + 1;
                return true;
            }
            case '}':
                if (group_depth_ == 0) return not_understood('}');
                ++p_;
                return close_group();
            default:
                break;
        }

        Py_ssize_t count = 1;
        if (is_digit(*p_)) count = read_number(p_);

        const char c = *p_;
        switch (c) {
            case 'T':
                if (p_[1] != '{') return fail("Buffer acquisition: Expected '{' after 'T'");
                // A group that is there zero times is refused outright.
                if (count == 0) return fail("Cannot handle repeated arrays in format string");
                p_ += 2;
                return open_group(count);
            case '(':
                if (count != 1) return fail("Cannot handle repeated arrays in format string");
                return shape_group();
            case 'x':
                // Pad bytes after the item are harmless; before it they move it off offset 0.
                if (!have_item_) offset_ = count > PY_SSIZE_T_MAX - offset_ ? PY_SSIZE_T_MAX : offset_ + count;
                ++p_;
                return true;
            case 'Z': {
                const char kind = p_[1];
                if (kind != 'f' && kind != 'd' && kind != 'g') {
                    PyErr_Format(PyExc_ValueError, "Unexpected format string character: '%c'",
                                 static_cast<int>('Z'));
                    return false;
                }
                p_ += 2;
                return item(kind, true, count);
            }
            default:
                if (!is_item_code(c)) return not_understood(c);
                ++p_;
                return item(c, false, count);
        }
    }

    // Struct groups are transparent, except that a repeated one repeats what it holds: the
    // item, which is then more than one, or the pad bytes before it. Only repeated groups
    // opened before the item need a record; after the item, any further item is refused as
    // it comes.
    bool open_group(Py_ssize_t count) {
        ++group_depth_;
        if (count == 1 || have_item_) return true;
        if (repeated_depth_ == max_repeated_depth)
            return fail("Cannot handle repeated arrays in format string");
        repeated_[repeated_depth_++] = {group_depth_, count, offset_};
        return true;
    }

    bool close_group() {
        const bool repeated =
            repeated_depth_ > 0 && repeated_[repeated_depth_ - 1].depth == group_depth_;
        --group_depth_;
        if (!repeated) return true;
        const repeated_group group = repeated_[--repeated_depth_];
        if (have_item_) return expected_end(describe(item_code_, item_complex_));
        offset_ = saturating_repeat(group.offset_before, offset_, group.count);
        return true;
    }

    // `before` plus `count` times the bytes described since (`after - before`).
    static Py_ssize_t saturating_repeat(Py_ssize_t before, Py_ssize_t after, Py_ssize_t count) {
        const Py_ssize_t grown = after - before;
        if (grown != 0 && count > (PY_SSIZE_T_MAX - before) / grown) return PY_SSIZE_T_MAX;
        return before + grown * count;
    }

    bool item(char code, bool complex, Py_ssize_t count) {
        if (have_item_) {
            // "B0B" still describes one item.
            if (count == 0 && code == item_code_ && complex == item_complex_) return true;
            return expected_end(describe(code, complex));
        }
        if (offset_ != 0) {
            PyErr_Format(PyExc_ValueError,
                         "Buffer dtype mismatch; next field is at offset %zd but %zd expected",
                         offset_, Py_ssize_t{0});
            return false;
        }
        if (complex || !is_uint8_code(code)) return type_mismatch(describe(code, complex));
        if (count != 1) return expected_end(describe(code, complex));
        have_item_ = true;
        item_code_ = code;
        item_complex_ = complex;
        return true;
    }

    // At '('. Only the empty group passes; a group with numbers is answered once it is
    // complete, so that the message can give how many it holds.
    bool shape_group() {
        ++p_;
        int numbers = 0;
        while (true) {
            if (*p_ == ')' && numbers == 0) {
                ++p_;
                return true;
            }
            if (*p_ == '\0' && numbers == 0)
                return fail("Unexpected end of format string, expected ')'");
            if (*p_ == '\0' || *p_ == ')') return dimension_count(numbers);
            if (!is_digit(*p_)) return not_understood(*p_);
            read_number(p_);
            if (numbers < 0x7fffffff) ++numbers;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ')') return dimension_count(numbers);
            PyErr_Format(PyExc_ValueError, "Expected a comma in format string, got '%c'",
                         static_cast<int>(static_cast<unsigned char>(*p_)));
            return false;
        }
    }

    static bool dimension_count(int numbers) {
        PyErr_Format(PyExc_ValueError, "Expected %d dimension(s), got %d", 0, numbers);
        return false;
    }

    // Repeated groups nested deeper than this before the item are refused: they would
    // describe the item or its padding 2^9 times at least.
    static constexpr int max_repeated_depth = 8;
    struct repeated_group {
        int depth;                 // nesting depth of the group, from 1
        Py_ssize_t count;          // repeat count before its 'T'
        Py_ssize_t offset_before;  // pad bytes described before it opened
    };

    const char* p_;
    Py_ssize_t offset_ = 0;  // bytes described before the item
    int group_depth_ = 0;
    repeated_group repeated_[max_repeated_depth];  // read only below repeated_depth_
    int repeated_depth_ = 0;
    bool have_item_ = false;
    char item_code_ = '\0';
    bool item_complex_ = false;
};

}  // namespace

bool check_uint8_item_format(const char* format) {
    return item_scan(format != nullptr ? format : "B").run();
}

}  // namespace vestra::shapes
