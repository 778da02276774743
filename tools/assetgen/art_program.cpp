// Pictures the Qt program embeds as resources: the two cursors, the About logo and the icons.
#include "artwork.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace {

// A pointing hand, its fingertip at (hx, hy) of a 32 x 32 picture.
void Hand(cairo_t* cr) {
    // The whole hand is built as one path of overlapping subpaths; it is built twice because each
    // stroke and fill consumes the path. The 2.4-wide dark stroke goes down first and the white
    // fill on top hides its inner half, so only a 1.2-pixel rim shows outside and the seams where
    // fingers overlap the palm disappear.
    auto shapes = [&]() {
        cairo_new_path(cr);
        RoundedRect(cr, 9.5, 1.5, 5.5, 17, 2.75);  // index finger
        RoundedRect(cr, 14.5, 9.5, 5, 11, 2.5);    // middle finger
        RoundedRect(cr, 19, 11, 4.8, 10, 2.4);     // ring finger
        RoundedRect(cr, 23.2, 13, 4.6, 9, 2.3);    // little finger
        RoundedRect(cr, 9.5, 14, 18.3, 14.5, 5.0); // palm
        // The thumb, folded against the palm.
        cairo_move_to(cr, 10.5, 17.5);
        cairo_curve_to(cr, 8, 15.5, 4, 14.5, 3.5, 17);
        cairo_curve_to(cr, 3.2, 19, 6.5, 22.5, 10, 25);
        cairo_close_path(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    shapes();
    SetColour(cr, Theme::Outline);
    cairo_set_line_width(cr, 2.4);
    cairo_stroke(cr);
    shapes();
    // Winding keeps every overlap filled; with even-odd, the areas where two fingers or a finger
    // and the palm overlap would cancel and come out empty.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    SetColour(cr, {1, 1, 1});
    cairo_fill(cr);
    // Creases between the fingers.
    SetColour(cr, Mix(Theme::Outline, {1, 1, 1}, 0.45));
    cairo_set_line_width(cr, 1.0);
    // Each crease sits in the middle of the overlap of two neighbouring fingers: the index runs
    // 9.5..15 and the middle 14.5..19.5, giving 14.75; likewise 19.25 and 23.5. All three segments
    // go out in the single stroke below.
    for (double x : {14.75, 19.25, 23.5}) {
        cairo_move_to(cr, x, 15.5);
        cairo_line_to(cr, x, 19.0);
    }
    cairo_stroke(cr);
}

// Both cursors share the same hand on a transparent 32 x 32 canvas; link only adds the badge over
// its lower right corner.
void WriteCursor(const std::string& fileName, bool link) {
    TCanvas canvas(32, 32);
    cairo_t* cr = canvas.Cr();
    Hand(cr);
    if (link) {
        // A small globe badge: this place leads out to the web.
        cairo_arc(cr, 25.5, 25.5, 5.6, 0, 2 * M_PI);
        SetColour(cr, Theme::Outline);
        cairo_fill(cr);
        cairo_arc(cr, 25.5, 25.5, 4.5, 0, 2 * M_PI);
        SetColour(cr, Theme::Blue);
        cairo_fill(cr);
        SetColour(cr, {1, 1, 1});
        cairo_set_line_width(cr, 0.9);
        cairo_move_to(cr, 21.2, 25.5);
        cairo_line_to(cr, 29.8, 25.5);
        cairo_stroke(cr);
        // The arc is built in squashed coordinates, giving an ellipse about 2 pixels wide for the
        // meridian, and the transform is restored before stroking so the 0.9 line width is not
        // squashed too.
        cairo_save(cr);
        cairo_translate(cr, 25.5, 25.5);
        cairo_scale(cr, 0.45, 1.0);
        cairo_arc(cr, 0, 0, 4.5, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_stroke(cr);
    }
    canvas.WritePng(fileName);
}

// The logo and icon: a rounded tile holding four squares of the board and the two pieces.
void DrawEmblem(cairo_t* cr, double size) {
    // The emblem is drawn in a 64-unit design space scaled to the requested size (16 gives a
    // factor of 0.25); save and restore keep that scale from leaking to the caller.
    cairo_save(cr);
    cairo_scale(cr, size / 64.0, size / 64.0);
    // The shadow is the same tile shifted one unit right and two down at 35% opacity, drawn first
    // so the tile covers all but its offset edge.
    RoundedRect(cr, 2, 3, 60, 60, 13);
    SetColour(cr, Theme::Outline, 0.35);
    cairo_fill(cr);
    RoundedRect(cr, 1, 1, 60, 60, 13);
    cairo_pattern_t* p = VerticalGradient(1, 61, Theme::TealLight, Theme::TealDark);
    cairo_set_source(cr, p);
    // The path is kept for the outline stroke; the pattern can be destroyed once set, as the
    // context holds its own reference.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColour(cr, Theme::Outline);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    const TColour squares[] = {Theme::Red, Theme::Blue, Theme::Yellow, Theme::Purple};
    // With cell 19, x0 and y0 are 12, so the two-by-two block spans 12..50 and is centred on 31,
    // the centre of the tile drawn at 1 with width 60.
    const double cell = 19;
    const double x0 = 31 - cell;
    const double y0 = 31 - cell;
    RoundedRect(cr, x0 - 2, y0 - 2, 2 * cell + 4, 2 * cell + 4, 4);
    SetColour(cr, Theme::Outline);
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2 the row: red top left, blue top right, yellow bottom
        // left, purple bottom right. The 0.75 inset leaves 1.5-unit dark seams of the backing
        // between squares.
        cairo_rectangle(cr, x0 + (i % 2) * cell + 0.75, y0 + (i / 2) * cell + 0.75, cell - 1.5,
                        cell - 1.5);
        SetColour(cr, squares[i]);
        cairo_fill(cr);
    }
    // Each piece sits on the centre of a diagonal square at half the board's scale.
    DrawPiece(cr, 1, 3, x0 + cell * 0.5, y0 + cell * 0.5, 0.5);
    DrawPiece(cr, 2, 9, x0 + cell * 1.5, y0 + cell * 1.5, 0.5);
    cairo_restore(cr);
}

void WriteEmblem(const std::string& fileName, int size) {
    TCanvas canvas(size, size);
    DrawEmblem(canvas.Cr(), size);
    canvas.WritePng(fileName);
}

} // namespace

void WriteProgramPictures(const std::string& folder, const TFonts&) {
    WriteCursor(folder + "/cursor_3000.png", false);
    WriteCursor(folder + "/cursor_3001.png", true);
    WriteEmblem(folder + "/about_logo.png", 65);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        WriteEmblem(folder + "/drelk_icon_" + std::to_string(size) + ".png", size);
    }
    // The hot spot (12, 1) lies at the tip of the index finger, whose rounded rectangle spans x
    // 9.5..15 from y 1.5; moving the finger in Hand means editing these lines too.
    std::ofstream hotspots(folder + "/cursors.txt");
    hotspots << "# cursor picture, hot spot x, hot spot y (the tip of the index finger)\n"
             << "cursor_3000.png 12 1\n"
             << "cursor_3001.png 12 1\n";
    // The check comes after all writes, so it catches both a file that would not open and a failed
    // write.
    if (!hotspots) {
        throw std::runtime_error("cannot write " + folder + "/cursors.txt");
    }
}
