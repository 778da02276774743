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
    const double r = 10.8;
    const double cy = 4.2;
    const double tipY = -15.0;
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
    cairo_move_to(cr, 0, -14);
    cairo_curve_to(cr, 3, -7, 8, 2.5, 10.8, 9.6);
    cairo_curve_to(cr, 7.5, 10.8, 4, 8.5, 0, 6.5);
    cairo_curve_to(cr, -4, 8.5, -7.5, 10.8, -10.8, 9.6);
    cairo_curve_to(cr, -8, 2.5, -3, -7, 0, -14);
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
        FillWith(cr, BodyShade(0, 0, 13, Theme::Ivory, Mix(Theme::Ivory, Theme::Corner, 0.55)));
        cairo_new_path(cr);
        cairo_restore(cr);
        // A green nose cap: the colour of player 1 and the way it faces, in one.
        cairo_save(cr);
        PebblePath(cr);
        cairo_clip(cr);
        cairo_new_path(cr);
        cairo_arc(cr, 0, -15.5, 7.6, 0, 2 * M_PI);
        SetColour(cr, Theme::Accent1);
        cairo_fill(cr);
        cairo_arc(cr, 0, -15.5, 7.6, 0.15 * M_PI, 0.85 * M_PI);
        SetColour(cr, Darker(Theme::Accent1, 0.4));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_restore(cr);
        PebblePath(cr);
        SetColour(cr, Theme::Outline);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        Eye(cr, -4.1, -2.2, 3.2, Theme::Outline);
        Eye(cr, 4.1, -2.2, 3.2, Theme::Outline);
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
        FillWith(cr, BodyShade(0, 0, 14, Mix(Theme::Charcoal, {1, 1, 1}, 0.15),
                               Darker(Theme::Charcoal, 0.45)));
        cairo_new_path(cr);
        cairo_restore(cr);
        // An orange chevron inside the dart repeats its point: the colour of player 2 and the
        // way it faces, in one.
        cairo_move_to(cr, -5.6, 5.2);
        cairo_line_to(cr, 0, -6.5);
        cairo_line_to(cr, 5.6, 5.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetColour(cr, Theme::Accent2);
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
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
            // Each piece keeps to its own cell, whatever its heading.
            cairo_save(cr);
            cairo_rectangle(cr, PieceCell * heading, PieceCell * (player - 1), PieceCell,
                            PieceCell);
            cairo_clip(cr);
            DrawPiece(cr, player, heading, PieceCell * heading + PieceCell / 2.0,
                      PieceCell * (player - 1) + PieceCell / 2.0, 1.0);
            cairo_restore(cr);
        }
    }
    DrawHomeMarker(cr, PieceCell * HomeMarkerColumn + PieceCell / 2.0, PieceCell / 2.0);
    return art;
}

// A valve is a gate in the divider line between two lanes. Closed, a solid bar of its colour
// blocks the way; opening, the bar parts into two leaves that slide to the ends and uncover a
// lit passage that breaks the divider line.
void DrawValve(cairo_t* cr, double left, double top, int value, int phase) {
    const TColour colour = ValveColour(value);
    const double cx = left + ValveCellWidth / 2.0;
    const double h = ValveCellHeight;
    const double w = 7.0;
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    auto drawLeaf = [&](double y0, double height) {
        RoundedRect(cr, cx - w / 2, y0, w, height, std::min(2.6, height / 2));
        SetColour(cr, Theme::Outline);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke_preserve(cr);
        cairo_pattern_t* p = cairo_pattern_create_linear(cx - w / 2, 0, cx + w / 2, 0);
        const TColour hi = Lighter(colour, 0.45);
        const TColour lo = Darker(colour, 0.22);
        cairo_pattern_add_color_stop_rgb(p, 0, hi.R, hi.G, hi.B);
        cairo_pattern_add_color_stop_rgb(p, 0.4, colour.R, colour.G, colour.B);
        cairo_pattern_add_color_stop_rgb(p, 1, lo.R, lo.G, lo.B);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    if (phase == 0) {
        drawLeaf(top + 1.5, h - 3);
        // Grooves across the shut gate.
        SetColour(cr, Darker(colour, 0.4));
        cairo_set_line_width(cr, 1.0);
        for (double dy : {-9.0, 0.0, 9.0}) {
            cairo_move_to(cr, cx - 1.8, top + h / 2 + dy);
            cairo_line_to(cr, cx + 1.8, top + h / 2 + dy);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    const double leafHeights[] = {0, 11.5, 7.0, 4.0};
    const double leaf = leafHeights[phase];
    const double gapTop = top + 1.5 + leaf + 1;
    const double gapBottom = top + h - 1.5 - leaf - 1;
    // The passage, wider than the divider so that the line is visibly broken.
    RoundedRect(cr, left + 0.6, gapTop, ValveCellWidth - 1.2, gapBottom - gapTop, 2.0);
    SetColour(cr, Darker(colour, 0.5));
    cairo_fill(cr);
    RoundedRect(cr, left + 1.6, gapTop + 1, ValveCellWidth - 3.2, gapBottom - gapTop - 2, 1.5);
    SetColour(cr, Lighter(colour, 0.78));
    cairo_fill(cr);
    // A soft glow down the middle of the passage.
    RoundedRect(cr, left + 3.5, gapTop + 3, ValveCellWidth - 7.0, gapBottom - gapTop - 6, 1.0);
    SetColour(cr, Lighter(colour, 0.92));
    cairo_fill(cr);
    drawLeaf(top + 1.5, leaf);
    drawLeaf(top + h - 1.5 - leaf, leaf);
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
