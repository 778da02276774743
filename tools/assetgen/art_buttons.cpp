// The six image buttons, each three faces stacked: normal (raised), pressed (pushed in) and
// disabled (greyed out).
#include "artwork.h"

#include <cmath>
#include <functional>

namespace {

// The three faces MakeButton stacks from top to bottom: Pressed moves the body down 2 pixels and
// drops its shadow, and Disabled swaps in grey colours and draws its content once, without a
// shadow pass.
enum class TFace { Normal, Pressed, Disabled };

// What a face's content is drawn as: its soft shadow, itself, or greyed out.
enum class TPass { Shadow, Face, Greyed };

// Draws a symbol or caption centred on (cx, cy) in the given colour.
using TContent =
    std::function<void(cairo_t*, double cx, double cy, const TColour& ink, TPass pass)>;

// Centres the ink horizontally and the capitals vertically. The cap height is taken as 0.72 of the
// size rather than from the font's extents, so for size 15 drawn at cy + 21 the baseline falls at
// cy + 26.4.
void CentredText(cairo_t* cr, const TFonts& fonts, const char* text, double size, double cx,
                 double cy, const TColour& ink) {
    UseFont(cr, fonts, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_font_extents_t f;
    cairo_font_extents(cr, &f);
    // Subtracting x_bearing centres the ink rather than the advance box: for width 40 and bearing
    // 1, x = cx - 21.
    const double x = cx - e.width / 2 - e.x_bearing;
    // Centre the capitals, not the box with its descenders.
    const double capHeight = size * 0.72;
    const double y = cy + capHeight / 2;
    cairo_move_to(cr, x, y);
    SetColour(cr, ink);
    cairo_show_text(cr, text);
}

// Draws one face into the frame (x, y, w, h), clipped to it so no stroke or shadow reaches the
// neighbouring face. The body is w - 2 by h - 4, which leaves room below for the 2-pixel shadow.
// For h = 35 a raised body spans y+1 to y+32 and its shadow y+3 to y+34. A pressed body sits at
// y+3 to y+34, where the shadow would have been.
void DrawFace(cairo_t* cr, double x, double y, double w, double h, TFace face,
              const TContent& content) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    SetColour(cr, Theme::Background);
    cairo_paint(cr);
    // Keeps the corners round on short frames: 7 for a 35-pixel frame, h/4 below 28.
    const double radius = std::min(7.0, h / 4);
    const bool pressed = face == TFace::Pressed;
    const double drop = pressed ? 0 : 2;
    const double bx = x + 1;
    const double by = y + 1 + (pressed ? 2 : 0);
    const double bw = w - 2;
    const double bh = h - 4;
    if (!pressed) {
        // The shadow that lifts the raised face off the window.
        RoundedRect(cr, bx, by + drop, bw, bh, radius);
        SetColour(cr, Mix(Theme::Background, Theme::Outline, 0.3));
        cairo_fill(cr);
    }
    TColour top = Theme::TealLight;
    TColour bottom = Theme::Teal;
    TColour rim = Theme::TealDark;
    if (pressed) {
        top = Darker(Theme::Teal, 0.2);
        bottom = Mix(Theme::Teal, Theme::TealLight, 0.4);
    }
    // Applied after the pressed colours, so Disabled wins. MakeButton never passes both at once.
    if (face == TFace::Disabled) {
        top = Hex(0xDAD6CC);
        bottom = Hex(0xC4BFB3);
        rim = Hex(0xA29D91);
    }
    // The half-pixel inset puts the 1-pixel rim on whole pixels inside the body.
    RoundedRect(cr, bx + 0.5, by + 0.5, bw - 1, bh - 1, radius);
    cairo_pattern_t* p = VerticalGradient(by, by + bh, top, bottom);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColour(cr, rim);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    if (pressed) {
        // Shade under the upper rim: the face sits below the window's surface.
        cairo_save(cr);
        RoundedRect(cr, bx + 1, by + 1, bw - 2, bh - 2, radius - 1);
        cairo_clip(cr);
        // A 6-pixel fade from 35% black to clear, painted only inside the clipped body.
        cairo_pattern_t* s = cairo_pattern_create_linear(0, by, 0, by + 6);
        cairo_pattern_add_color_stop_rgba(s, 0, 0, 0, 0, 0.35);
        cairo_pattern_add_color_stop_rgba(s, 1, 0, 0, 0, 0);
        cairo_set_source(cr, s);
        cairo_paint(cr);
        cairo_pattern_destroy(s);
        cairo_restore(cr);
    } else {
        // A light edge along the top of the raised face.
        cairo_save(cr);
        RoundedRect(cr, bx + 1.5, by + 1.5, bw - 3, bh - 3, radius - 1);
        cairo_clip(cr);
        cairo_move_to(cr, bx, by + 1.75);
        cairo_line_to(cr, bx + bw, by + 1.75);
        SetColour(cr, {1, 1, 1}, face == TFace::Disabled ? 0.5 : 0.35);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    const double cx = bx + bw / 2;
    const double cy = by + bh / 2;
    // For the other faces the shadow is drawn into a group first. Overlapping strokes inside it
    // then merge before the group is painted at 80% alpha, offset by (0.8, 1.2). The white content
    // is drawn on top afterwards.
    if (face == TFace::Disabled) {
        content(cr, cx, cy, Hex(0x9C978B), TPass::Greyed);
    } else {
        cairo_push_group(cr);
        content(cr, cx + 0.8, cy + 1.2, Theme::TealDark, TPass::Shadow);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.8);
        content(cr, cx, cy, Hex(0xFFFFFF), TPass::Face);
    }
    cairo_restore(cr);
}

// The canvas is three frames tall. The disabled face reuses the normal content, so only the
// pressed face can show something different.
TArtwork MakeButton(const char* name, int w, int frameHeight, const TContent& normal,
                    const TContent& pressed) {
    TArtwork art{name, TCanvas(w, frameHeight * 3), false};
    cairo_t* cr = art.Canvas.Cr();
    DrawFace(cr, 0, 0, w, frameHeight, TFace::Normal, normal);
    DrawFace(cr, 0, frameHeight, w, frameHeight, TFace::Pressed, pressed);
    DrawFace(cr, 0, 2 * frameHeight, w, frameHeight, TFace::Disabled, normal);
    return art;
}

// Strokes and fills the same path in one ink, so the 1.2-pixel line with round joins softens the
// cone's corners.
void Speaker(cairo_t* cr, double cx, double cy, const TColour& ink) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx - 9, cy - 3.5);
    cairo_line_to(cr, cx - 5, cy - 3.5);
    cairo_line_to(cr, cx + 0.5, cy - 8.5);
    cairo_line_to(cr, cx + 0.5, cy + 8.5);
    cairo_line_to(cr, cx - 5, cy + 3.5);
    cairo_line_to(cr, cx - 9, cy + 3.5);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(cr, ink);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
}

// Draws the same in every pass: the speaker shifted left, with a cross beside it.
void SoundOff(cairo_t* cr, double cx, double cy, const TColour& ink, TPass) {
    Speaker(cr, cx - 2, cy, ink);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.0);
    SetColour(cr, ink);
    cairo_move_to(cr, cx + 3.5, cy - 3.5);
    cairo_line_to(cr, cx + 10, cy + 3.5);
    cairo_move_to(cr, cx + 10, cy - 3.5);
    cairo_line_to(cr, cx + 3.5, cy + 3.5);
    cairo_stroke(cr);
}

void SoundOn(cairo_t* cr, double cx, double cy, const TColour& ink, TPass) {
    Speaker(cr, cx - 3, cy, ink);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 1.9);
    SetColour(cr, ink);
    // Two arcs round cx - 2, each spanning ±0.85 radians about the rightward direction.
    for (double r : {5.0, 9.0}) {
        cairo_new_path(cr);
        cairo_arc(cr, cx - 2, cy, r, -0.85, 0.85);
        cairo_stroke(cr);
    }
}

// Two little pieces face to face above the caption.
TContent PlayersFace(const TFonts& fonts) {
    // Captures fonts by reference, so the TFonts must outlive the returned content. Headings 3 and
    // 9 turn the pieces a quarter and three quarters round, so they face each other. The shadow
    // pass draws only the caption. The grey pass draws the pieces into a group painted at 35%
    // alpha.
    return [&fonts](cairo_t* cr, double cx, double cy, const TColour& ink, TPass pass) {
        const bool grey = pass == TPass::Greyed;
        if (pass != TPass::Shadow) {
            if (grey) {
                cairo_push_group(cr);
            }
            DrawPiece(cr, 1, 3, cx - 16, cy - 14, 0.95);
            DrawPiece(cr, 2, 9, cx + 16, cy - 14, 0.95);
            if (grey) {
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, 0.35);
            }
        }
        CentredText(cr, fonts, "Players", 15, cx, cy + 21, ink);
    };
}

// A curved arrow round a few squares of the board: the race starts again.
TContent NewGameFace(const TFonts& fonts) {
    // The four squares form a 2 by 2 grid of 9-pixel cells centred on (cx, iy), with i % 2 giving
    // the column and i / 2 the row. The arc runs clockwise from -0.35π to 1.35π, which leaves its
    // gap at the top.
    return [&fonts](cairo_t* cr, double cx, double cy, const TColour& ink, TPass pass) {
        const bool grey = pass == TPass::Greyed;
        const double iy = cy - 14;
        if (pass != TPass::Shadow) {
            const TColour squares[] = {Theme::Red, Theme::Blue, Theme::Yellow, Theme::Purple};
            for (int i = 0; i < 4; ++i) {
                const double sx = cx - 9 + (i % 2) * 9;
                const double sy = iy - 9 + (i / 2) * 9;
                cairo_rectangle(cr, sx, sy, 9, 9);
                SetColour(cr, grey ? Mix(Greyed(squares[i]), ink, 0.5) : squares[i]);
                cairo_fill_preserve(cr);
                SetColour(cr, grey ? ink : Theme::Outline);
                cairo_set_line_width(cr, 1.0);
                cairo_stroke(cr);
            }
        }
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        SetColour(cr, ink);
        cairo_set_line_width(cr, 2.6);
        cairo_new_path(cr);
        cairo_arc(cr, cx, iy, 16, -M_PI * 0.35, M_PI * 1.35);
        cairo_stroke(cr);
        // The arrow head at the end of the arc.
        const double a = -M_PI * 0.35;
        const double hx = cx + 16 * std::cos(a);
        const double hy = iy + 16 * std::sin(a);
        cairo_new_path(cr);
        cairo_move_to(cr, hx + 5.5, hy - 3.5);
        cairo_line_to(cr, hx + 0.5, hy + 5.5);
        cairo_line_to(cr, hx - 6, hy - 2.5);
        cairo_close_path(cr);
        cairo_fill(cr);
        CentredText(cr, fonts, "New Game", 15, cx, cy + 21, ink);
    };
}

TContent Caption(const TFonts& fonts, const char* text) {
    // Keeps only the text pointer, which must stay valid while the content is drawn; the literals
    // passed in DrawButtons always do.
    return [&fonts, text](cairo_t* cr, double cx, double cy, const TColour& ink, TPass) {
        CentredText(cr, fonts, text, 14, cx, cy, ink);
    };
}

} // namespace

// The image names and face sizes are fixed here: 35 square for sound, 91 by 94 for the two picture
// buttons, and 60 by 35 for the captions. Only the sound button gives its pressed face different
// content.
std::vector<TArtwork> DrawButtons(const TFonts& fonts) {
    std::vector<TArtwork> art;
    // The sound button toggles: its middle face shows while sound is on, so it says so.
    art.push_back(MakeButton("snd_btn", 35, 35, SoundOff, SoundOn));
    art.push_back(MakeButton("name_btn", 91, 94, PlayersFace(fonts), PlayersFace(fonts)));
    art.push_back(MakeButton("game_btn", 91, 94, NewGameFace(fonts), NewGameFace(fonts)));
    art.push_back(MakeButton("help_btn", 60, 35, Caption(fonts, "Rules"), Caption(fonts, "Rules")));
    art.push_back(MakeButton("abt_btn", 60, 35, Caption(fonts, "About"), Caption(fonts, "About")));
    art.push_back(MakeButton("res_btn", 60, 35, Caption(fonts, "Reset"), Caption(fonts, "Reset")));
    return art;
}
