// Tests of the window's zoom arithmetic: the automatic choice, the fit, the mapping, the scaling.
#include "app/window_zoom.h"

#include <QtTest>

// Every zoom test passes 492 by 433 as the 1x size, so the thresholds in the tables below are
// whole multiples of it.
class WindowZoomTest : public QObject {
    Q_OBJECT

private slots:
    void automaticZoom_data() {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("zoom");
        // Rows with the same physical screen but desktop scaling 2 expect half the zoom: 4K gives
        // 2 unscaled and 1 scaled, and 8K gives 4 and 2.
        QTest::newRow("1080p") << QSize(1920, 1040) << 1.0 << 1;
        QTest::newRow("small laptop") << QSize(1366, 728) << 1.0 << 1;
        QTest::newRow("4K unscaled") << QSize(3840, 2120) << 1.0 << 2;
        QTest::newRow("4K, desktop scales 2x") << QSize(1920, 1060) << 2.0 << 1;
        QTest::newRow("5K unscaled") << QSize(5120, 2840) << 1.0 << 2;
        QTest::newRow("8K unscaled") << QSize(7680, 4280) << 1.0 << 4;
        QTest::newRow("8K, desktop scales 2x") << QSize(3840, 2140) << 2.0 << 2;
        // Height alone does not raise the zoom: twice the 1x width of 492 is 984, which fits in
        // 1000 but not in 900, so only the first of these rows gets 2.
        QTest::newRow("tall but narrow") << QSize(1000, 3000) << 1.0 << 2;
        QTest::newRow("too narrow for 2x") << QSize(900, 3000) << 1.0 << 1;
        // A negative device ratio must not yield zero or a negative zoom; the row expects the same
        // 1 as the plain 1080p row.
        QTest::newRow("nonsense ratio") << QSize(1920, 1040) << -3.0 << 1;
    }

    void automaticZoom() {
        QFETCH(QSize, area);
        QFETCH(double, ratio);
        QFETCH(int, zoom);
        QCOMPARE(AutomaticZoom(area, ratio, QSize(492, 433), QSize(10, 40)), zoom);
    }

    void fittingZoom_data() {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("zoom");
        // The zoom is the whole number of 1x sizes that fit both ways: 983 is one short of 2 *
        // 492, so that row stays at 1 although its height of 866 already allows 2.
        QTest::newRow("exact 1x") << QSize(492, 433) << 1;
        QTest::newRow("one short of 2x") << QSize(983, 866) << 1;
        QTest::newRow("exact 2x") << QSize(984, 866) << 2;
        // Width 3000 holds 6 widths of 492, but height 1300 holds only 3 heights of 433 (1299), so
        // the smaller count wins.
        QTest::newRow("wide, height decides") << QSize(3000, 1300) << 3;
        // 8000 by 8000 would hold 16 and 18, yet 4 is expected, so the result is capped at 4; the
        // next row shows it never drops below 1.
        QTest::newRow("huge") << QSize(8000, 8000) << 4;
        QTest::newRow("smaller than 1x") << QSize(100, 100) << 1;
    }

    void fittingZoom() {
        QFETCH(QSize, client);
        QFETCH(int, zoom);
        QCOMPARE(FittingZoom(client, QSize(492, 433)), zoom);
    }

    void zoomSetting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("zoom");
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("4") << "4" << 4;
        // value_or(0) below turns a rejection into 0, so this row passes whether "0" is refused or
        // read as zero; the "5" row shows values above 4 are refused.
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("5") << "5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("word") << "two" << 0;
        QTest::newRow("fraction") << "1.5" << 0;
    }

    void zoomSetting() {
        QFETCH(QString, text);
        QFETCH(int, zoom);
        QCOMPARE(ZoomSetting(text.toStdString()).value_or(0), zoom);
    }

    void mapsPointsAndRectanglesBothWays() {
        // Zoom 3 makes the 100 by 80 picture 300 by 240, centred in 1000 by 900: origin x = (1000
        // - 300) / 2 = 350 and y = (900 - 240) / 2 = 330.
        const TZoomMap map(QSize(1000, 900), QSize(100, 80), 3);
        QCOMPARE(map.Origin(), QPoint(350, 330));
        QCOMPARE(map.PictureArea(), QRect(350, 330, 300, 240));
        QCOMPARE(map.ToPicture(QPoint(350, 330)), std::optional<QPoint>(QPoint(0, 0)));
        // A client point maps down by integer division of its offset from the origin: (352, 332)
        // is offset (2, 2), and 2 / 3 = 0, so it still lies in pixel (0, 0).
        QCOMPARE(map.ToPicture(QPoint(352, 332)), std::optional<QPoint>(QPoint(0, 0)));
        QCOMPARE(map.ToPicture(QPoint(353, 335)), std::optional<QPoint>(QPoint(1, 1)));
        // The last client pixel inside, offset (299, 239), gives (99, 79); x 349 and 650 lie just
        // before and just past the 300-wide area and map to nothing.
        QCOMPARE(map.ToPicture(QPoint(649, 569)), std::optional<QPoint>(QPoint(99, 79)));
        QVERIFY(!map.ToPicture(QPoint(349, 400)));
        QVERIFY(!map.ToPicture(QPoint(650, 400)));
        // A client rectangle covers every picture pixel it touches, even in part.
        QCOMPARE(map.ToPicture(QRect(352, 332, 2, 2)), QRect(0, 0, 2, 2));
        // The whole client clips to the whole picture, and a rectangle ending at x 299, left of
        // the origin, gives an empty result.
        QCOMPARE(map.ToPicture(QRect(0, 0, 1000, 900)), QRect(0, 0, 100, 80));
        QVERIFY(map.ToPicture(QRect(0, 0, 300, 300)).isEmpty());
        // Mapping back multiplies and adds the origin: x = 350 + 1 * 3 = 353, y = 330 + 2 * 3 =
        // 336, and the 3 by 4 size grows to 9 by 12.
        QCOMPARE(map.ToClient(QRect(1, 2, 3, 4)), QRect(353, 336, 9, 12));
    }

    void scalesEveryPixelToAWholeBlock() {
        QImage from(3, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                from.setPixel(x, y, qRgb(x * 80, y * 100, 7));
            }
        }
        QImage to(20, 20, QImage::Format_RGB32);
        to.fill(Qt::black);
        // Only the right column is copied, to blocks of 4 starting at (2 + 4 * 2, 1).
        ScaleNearest(from, QRect(2, 0, 1, 2), 4, QPoint(2, 1), to);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                // Source row r lands on target rows 1 + 4r to 4 + 4r, which is why (y - 1) / 4
                // picks the source row.
                const bool inside = x >= 10 && x < 14 && y >= 1 && y < 9;
                const QRgb expected = inside ? from.pixel(2, (y - 1) / 4) : qRgb(0, 0, 0);
                QCOMPARE(to.pixel(x, y), expected);
            }
        }
        // Blocks that would fall beyond the target are left out, not wrapped.
        ScaleNearest(from, from.rect(), 8, QPoint(0, 0), to);
        // At zoom 8 the 3 by 2 image needs 24 by 16; column 2 covers x 16 to 23, clipped to
        // 16..19, and row 1 covers y 8 to 15, so (19, 15) takes source pixel (2, 1).
        QCOMPARE(to.pixel(19, 15), from.pixel(2, 1));
    }
};

QTEST_MAIN(WindowZoomTest)
#include "window_zoom_test.moc"
