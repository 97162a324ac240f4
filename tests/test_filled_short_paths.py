"""The filled function's two paths that write no pixel themselves."""
import pygame
import pytest

from vestra_ui.fast.shapes import fast_shapes

from entries import FILLED, module_entries

filled = fast_shapes._create_rounded_rect_surface_optimized


class RecordingSurface:
    """Stands in for pygame.Surface and records what the module asks of it."""

    made = []

    def __init__(self, size, flags):
        self.size, self.flags, self.filled_with = size, flags, []
        RecordingSurface.made.append(self)

    def fill(self, colour):
        self.filled_with.append(colour)
        return "ignored"


class FakePygame:
    Surface = RecordingSurface
    SRCALPHA = 65536

    class surfarray:
        @staticmethod
        def pixels3d(surface):
            raise AssertionError("no view is taken on this path")

        pixels_alpha = pixels3d


@pytest.fixture
def recording():
    RecordingSurface.made = []
    fast_shapes.pygame = FakePygame
    yield RecordingSurface.made
    fast_shapes.pygame = pygame


@pytest.mark.parametrize(
    "size, radius",
    [((10, 6), 0), ((10, 6), -4), ((1, 6), 3), ((10, 1), 3), ((0, 0), 5), ((-3, 4), 2)],
)
@pytest.mark.parametrize("colour", [(1, 2, 3), (999, "x"), None, (1, 2, 3, 4, 5)])
def test_radius_below_one_hands_the_colour_to_fill_unexamined(recording, size, radius, colour):
    result = filled(size, radius, colour)
    assert recording == [result]
    assert result.size == (int(size[0]), int(size[1]))
    assert result.flags == FakePygame.SRCALPHA
    assert result.filled_with == [colour] and result.filled_with[0] is colour


def test_a_failing_fill_reports_line_87(recording):
    class Refuses(RecordingSurface):
        def fill(self, colour):
            raise ValueError("invalid color argument")

    FakePygame.Surface = Refuses
    try:
        with pytest.raises(ValueError) as info:
            filled((8, 8), 0, (1, 2, 3))
    finally:
        FakePygame.Surface = RecordingSurface
    assert module_entries(info.value) == [(FILLED, 75), (FILLED, 87)]


@pytest.mark.parametrize("colour", [(255, 0, 0, 0), (999, -5, "x", 0), (1, 2, 3, False)])
def test_zero_alpha_returns_the_surface_as_created(recording, colour):
    result = filled((10, 6), 3, colour)
    assert recording == [result] and result.filled_with == []


def test_zero_alpha_on_a_real_surface_is_fully_transparent_black():
    surface = filled((10, 6), 3, (255, 0, 0, 0))
    assert surface.get_flags() & pygame.SRCALPHA
    assert pygame.image.tobytes(surface, "RGBA") == bytes(10 * 6 * 4)


def test_real_fill_on_the_small_radius_path():
    surface = filled((5, 4), 0, (10, 20, 30, 40))
    assert pygame.image.tobytes(surface, "RGBA") == bytes((10, 20, 30, 40)) * 20


def test_surface_failure_reports_line_84():
    with pytest.raises((ValueError, pygame.error)) as info:
        filled((-1, 5), 2, (1, 2, 3))
    assert module_entries(info.value) == [(FILLED, 75), (FILLED, 84)]


def test_colour_none_on_the_drawing_path_fails_after_the_surface():
    with pytest.raises(TypeError) as info:
        filled((10, 6), 3, None)
    assert str(info.value) == "object of type 'NoneType' has no len()"
    assert module_entries(info.value) == [(FILLED, 75), (FILLED, 90)]
