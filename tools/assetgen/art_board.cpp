// The board's sprites: the two pieces in twelve headings and the home marker, the valves in
// their four phases, and the target caret.
#include "artwork.h"

#include <cmath>

namespace {

// Light falls from the upper left whichever way a piece faces, so shading is set up in cell
// space after the rotated outline has been built.
cairo_pattern_t* BodyShade(double cx, double cy, double radius, const TColour& light,
                           const TColour& dark) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.4,
                                                     radius * 0.1, cx, cy, radius * 1.15);
    cairo_pattern_add_color_stop_rgb(p, 0, light.R, light.G, light.B);
    cairo_pattern_add_color_stop_rgb(p, 1, dark.R, dark.G, dark.B);
    return p;
}

void FillWith(cairo_t* cr, cairo_pattern_t* pattern) {
    cairo_set_source(cr, pattern);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pattern);
}

// Player 1: a round ivory body drawn out to a point, with two eyes looking where it goes.
void PebblePath(cairo_t* cr) {
    const double r = 10.5;
    const double cy = 3.0;
    const double tipY = -14.5;
    const double d = cy - tipY;
    // Tangent points of the lines from the tip to the round back.
    const double b = std::acos(r / d);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, tipY);
    cairo_arc(cr, 0, cy, r, -M_PI / 2 + b, 3 * M_PI / 2 - b);
    cairo_close_path(cr);
}

// Player 2: a charcoal arrowhead with swept wings and a notch at the tail.
void DartPath(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -15);
    cairo_curve_to(cr, 3, -8, 9, 3, 12, 11.5);
    cairo_curve_to(cr, 8, 12.5, 4, 10, 0, 7.5);
    cairo_curve_to(cr, -4, 10, -8, 12.5, -12, 11.5);
    cairo_curve_to(cr, -9, 3, -3, -8, 0, -15);
    cairo_close_path(cr);
}

void Eye(cairo_t* cr, double x, double y, double r, const TColour& iris) {
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    SetColour(cr, Theme::Outline);
    cairo_fill(cr);
    cairo_arc(cr, x, y, r - 0.8, 0, 2 * M_PI);
    SetColour(cr, {1, 1, 1});
    cairo_fill(cr);
    cairo_arc(cr, x, y - r * 0.3, r * 0.55, 0, 2 * M_PI);
    SetColour(cr, iris);
    cairo_fill(cr);
}

} // namespace

void DrawPiece(cairo_t* cr, int player, int heading, double cx, double cy, double size) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, size, size);
    cairo_matrix_t cell;
    cairo_get_matrix(cr, &cell);
    cairo_rotate(cr, heading * M_PI / 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (player == 1) {
        PebblePath(cr);
        cairo_save(cr);
        cairo_set_matrix(cr, &cell);
        SetColour(cr, Theme::Outline);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke_preserve(cr);
        FillWith(cr, BodyShade(0, 0, 13, Theme::Ivory, Mix(Theme::Ivory, Theme::Corner, 0.8)));
        cairo_new_path(cr);
        cairo_restore(cr);
        // A green saddle on the back tells the two pieces apart by colour as well as shape.
        cairo_arc(cr, 0, 5.5, 5.2, 0, 2 * M_PI);
        SetColour(cr, Darker(Theme::Accent1, 0.35));
        cairo_fill(cr);
        cairo_arc(cr, 0, 5.5, 4.0, 0, 2 * M_PI);
        SetColour(cr, Theme::Accent1);
        cairo_fill(cr);
        Eye(cr, -3.9, -4.5, 3.0, Theme::Outline);
        Eye(cr, 3.9, -4.5, 3.0, Theme::Outline);
    } else {
        DartPath(cr);
        cairo_save(cr);
        cairo_set_matrix(cr, &cell);
        SetColour(cr, Theme::Outline);
        cairo_set_line_width(cr, 4.2);
        cairo_stroke_preserve(cr);
        SetColour(cr, Hex(0xE9EEF2));
        cairo_set_line_width(cr, 2.0);
        cairo_stroke_preserve(cr);
        FillWith(cr, BodyShade(0, 0, 14, Mix(Theme::Charcoal, {1, 1, 1}, 0.25),
                               Darker(Theme::Charcoal, 0.45)));
        cairo_new_path(cr);
        cairo_restore(cr);
        // A stripe of the player's orange down the spine.
        cairo_move_to(cr, 0, -9.5);
        cairo_line_to(cr, 0, 4.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        SetColour(cr, Theme::Accent2);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        Eye(cr, -3.6, 1.8, 2.6, Theme::Outline);
        Eye(cr, 3.6, 1.8, 2.6, Theme::Outline);
    }
    cairo_restore(cr);
}

namespace {

// A pale ring that stays visible around a piece standing at home.
void DrawHomeMarker(cairo_t* cr, double cx, double cy) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 8; ++i) {
        const double a0 = i * M_PI / 4 + 0.12;
        const double a1 = a0 + M_PI / 4 - 0.24;
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, 14.2, a0, a1);
        SetColour(cr, Theme::Outline, 0.9);
        cairo_set_line_width(cr, 4.4);
        cairo_stroke_preserve(cr);
        SetColour(cr, {1, 1, 1});
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

TArtwork DrawPieces() {
    TArtwork art{"pieces", TCanvas(PieceCell * PieceColumns, PieceCell * 2), true};
    cairo_t* cr = art.Canvas.Cr();
    for (int player = 1; player <= 2; ++player) {
        for (int heading = 0; heading < 12; ++heading) {
            DrawPiece(cr, player, heading, PieceCell * heading + PieceCell / 2.0,
                      PieceCell * (player - 1) + PieceCell / 2.0, 1.0);
        }
    }
    DrawHomeMarker(cr, PieceCell * HomeMarkerColumn + PieceCell / 2.0, PieceCell / 2.0);
    return art;
}

// A valve is a gate in the divider line between two lanes. Closed, a solid bar of its colour
// blocks the way; opening, the bar parts into two leaves that slide to the ends and uncover a
// light passage across the divider.
void DrawValve(cairo_t* cr, double left, double top, int value, int phase) {
    const TColour colour = ValveColour(value);
    const double cx = left + ValveCellWidth / 2.0;
    const double h = ValveCellHeight;
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double gap = phase == 0 ? 0.0 : 6.0 + 8.5 * phase;
    if (phase > 0) {
        // The passage: lit in the valve's own colour, wider than the divider so it breaks it.
        const double py = top + (h - gap) / 2 - 1;
        RoundedRect(cr, left + 0.5, py, ValveCellWidth - 1.0, gap + 2, 2.0);
        SetColour(cr, Darker(colour, 0.45));
        cairo_fill(cr);
        RoundedRect(cr, left + 1.5, py + 1, ValveCellWidth - 3.0, gap, 1.5);
        cairo_pattern_t* p = cairo_pattern_create_linear(left + 1.5, 0, left + 9.5, 0);
        const TColour pale = Lighter(colour, 0.72);
        const TColour mid = Lighter(colour, 0.45);
        cairo_pattern_add_color_stop_rgb(p, 0, mid.R, mid.G, mid.B);
        cairo_pattern_add_color_stop_rgb(p, 0.5, pale.R, pale.G, pale.B);
        cairo_pattern_add_color_stop_rgb(p, 1, mid.R, mid.G, mid.B);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // Chevrons both ways: the way through is open.
        if (gap >= 14) {
            const double my = top + h / 2;
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_width(cr, 1.6);
            SetColour(cr, Darker(colour, 0.25));
            const double reach = std::min(gap / 2 - 4, 9.0);
            for (double dy : {-reach, reach}) {
                cairo_move_to(cr, cx - 2.5, my + dy - 2.2);
                cairo_line_to(cr, cx + 0.0, my + dy);
                cairo_line_to(cr, cx + 2.5, my + dy - 2.2);
                cairo_stroke(cr);
            }
            cairo_move_to(cr, cx - 2.5, my + 1.5);
            cairo_line_to(cr, cx, my - 0.7);
            cairo_line_to(cr, cx + 2.5, my + 1.5);
            cairo_stroke(cr);
        }
    }
    // The leaves: one bar when closed, two shorter ones as the gate opens.
    const double leaf = (h - 2 - gap) / 2;
    const double w = 7.0;
    auto drawLeaf = [&](double y0, double height) {
        if (height < 3) {
            return;
        }
        RoundedRect(cr, cx - w / 2, y0, w, height, 2.6);
        SetColour(cr, Theme::Outline);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke_preserve(cr);
        cairo_pattern_t* p = cairo_pattern_create_linear(cx - w / 2, 0, cx + w / 2, 0);
        const TColour hi = Lighter(colour, 0.5);
        const TColour lo = Darker(colour, 0.2);
        cairo_pattern_add_color_stop_rgb(p, 0, hi.R, hi.G, hi.B);
        cairo_pattern_add_color_stop_rgb(p, 0.45, colour.R, colour.G, colour.B);
        cairo_pattern_add_color_stop_rgb(p, 1, lo.R, lo.G, lo.B);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    if (phase == 0) {
        drawLeaf(top + 1.5, h - 3);
        // Rivets across the closed gate.
        for (double dy : {-10.0, 0.0, 10.0}) {
            cairo_arc(cr, cx, top + h / 2 + dy, 1.1, 0, 2 * M_PI);
            SetColour(cr, Darker(colour, 0.45));
            cairo_fill(cr);
        }
    } else {
        drawLeaf(top + 1.5, leaf);
        drawLeaf(top + h - 1.5 - leaf, leaf);
    }
    cairo_restore(cr);
}

TArtwork DrawValves() {
    TArtwork art{"valves", TCanvas(ValveCellWidth * ValvePhases, ValveCellHeight * ValveValues),
                 true};
    for (int value = 1; value <= ValveValues; ++value) {
        for (int phase = 0; phase < ValvePhases; ++phase) {
            DrawValve(art.Canvas.Cr(), ValveCellWidth * phase, ValveCellHeight * (value - 1), value,
                      phase);
        }
    }
    return art;
}

// The target marker pulses: each frame a larger, brighter ring.
TArtwork DrawCaret() {
    TArtwork art{"caret", TCanvas(CaretCell, CaretCell * CaretFrames), true};
    cairo_t* cr = art.Canvas.Cr();
    for (int r = 0; r < CaretFrames; ++r) {
        const double t = r / double(CaretFrames - 1);
        const double cx = CaretCell / 2.0;
        const double cy = CaretCell * r + CaretCell / 2.0;
        const double radius = 4.2 + 4.0 * t;
        const TColour ring = Mix(Hex(0xB8BCC4), Hex(0xFFFFFF), t);
        const TColour glow = Mix(Hex(0xC9B98A), Theme::Gold, t);
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
        SetColour(cr, Theme::Outline);
        cairo_set_line_width(cr, 2.0 + 1.6 + 0.6 * t);
        cairo_stroke_preserve(cr);
        SetColour(cr, ring);
        cairo_set_line_width(cr, 1.4 + 0.8 * t);
        cairo_stroke(cr);
        // The centre dot points at the square itself.
        cairo_arc(cr, cx, cy, 1.7 + 0.5 * t, 0, 2 * M_PI);
        SetColour(cr, Theme::Outline);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, 0.9 + 0.5 * t, 0, 2 * M_PI);
        SetColour(cr, glow);
        cairo_fill(cr);
    }
    return art;
}

} // namespace

std::vector<TArtwork> DrawBoardArt() {
    std::vector<TArtwork> art;
    art.push_back(DrawPieces());
    art.push_back(DrawValves());
    art.push_back(DrawCaret());
    return art;
}
