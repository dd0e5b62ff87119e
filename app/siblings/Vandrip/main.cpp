// Vandrip FILE: shows a picture, or the numbers of a CSV file as a line chart, in a plain
// window. Started by the payload scripts' graph command.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "ChartData.h"

namespace {

const QColor kSeriesColours[] = {Qt::darkBlue, Qt::darkRed, Qt::darkGreen, Qt::darkMagenta,
                                 Qt::darkCyan, Qt::darkYellow};

class ChartView : public QWidget {
  public:
    explicit ChartView(vandrip::ChartData chart) : chart_(std::move(chart)) {
        setMinimumSize(640, 400);
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }

  protected:
    // The scale is worked out again on each repaint from the widget's current size, so the chart
    // follows a resize. Taking front().front() needs at least one series with one value, which
    // ParseChartCsv ensures by refusing a table without rows.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(50, 20, -20, -40);
        double low = chart_.series.front().front(), high = low;
        for (const auto& s : chart_.series) {
            const auto [min, max] = std::minmax_element(s.begin(), s.end());
            low = std::min(low, *min);
            high = std::max(high, *max);
        }
        // Equal values would make the divisor below zero. Widening the range by one puts the flat
        // line on the bottom edge: all 5s give a scale from 5 to 6.
        if (high == low) high = low + 1;
        painter.setPen(Qt::gray);
        painter.drawRect(area);
        painter.drawText(QPointF(4, area.top() + 10), QString::number(high));
        painter.drawText(QPointF(4, area.bottom()), QString::number(low));
        const size_t count = chart_.series.front().size();
        for (size_t k = 0; k < chart_.series.size(); ++k) {
            QPainterPath path;
            for (size_t i = 0; i < count; ++i) {
                // Rows are spread evenly from edge to edge. A 640 pixel wide view has an area from
                // 50 to 620, so four rows fall at 50, 240, 430 and 620. A single row goes to the
                // centre, as count - 1 would divide by zero.
                const double x = count == 1 ? area.center().x()
                                            : area.left() + area.width() * i / (count - 1);
                // Widget y grows downwards, hence the subtraction: low lands on the bottom edge
                // and high on the top.
                const double y = area.bottom() - area.height() * (chart_.series[k][i] - low) / (high - low);
                if (i == 0)
                    path.moveTo(x, y);
                else
                    path.lineTo(x, y);
            }
            // Colours repeat from the seventh series on.
            const QColor colour = kSeriesColours[k % std::size(kSeriesColours)];
            painter.setPen(QPen(colour, 2));
            painter.drawPath(path);
            // Titles may be empty, so the index is checked. The pen still has the series' colour,
            // which makes the row of titles the legend.
            if (k < chart_.titles.size())
                painter.drawText(QPointF(area.left() + 10 + 120.0 * k, height() - 12),
                                 QString::fromStdString(chart_.titles[k]));
        }
    }

  private:
    vandrip::ChartData chart_;
};

// Tries the file as a picture first, then as a table, and falls back to a message, so the caller
// gets a widget in each case. A picture that is recognised but fails to decode also goes on to the
// table attempt.
std::unique_ptr<QWidget> ViewOf(const QString& file) {
    QImageReader reader(file);
    if (reader.canRead()) {
        const QImage image = reader.read();
        if (!image.isNull()) {
            auto label = std::make_unique<QLabel>();
            label->setPixmap(QPixmap::fromImage(image));
            auto scroll = std::make_unique<QScrollArea>();
            // The scroll area takes ownership of the label, so the unique_ptr has to let go of it.
            scroll->setWidget(label.release());
            return scroll;
        }
    }
    QFile in(file);
    // The size is tested before reading, so a file above the limit is never loaded. A missing file
    // fails at open and ends at the message.
    if (in.size() <= static_cast<qint64>(vandrip::kMaxChartBytes) && in.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readAll();
        if (auto chart = vandrip::ParseChartCsv(std::string_view(bytes.constData(), bytes.size())))
            return std::make_unique<ChartView>(std::move(*chart));
    }
    return std::make_unique<QLabel>(QStringLiteral("This file is neither a picture nor a table of numbers."));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) return 2;
    // Declared after the application so that it is destroyed before it; widgets need a living
    // QApplication.
    std::unique_ptr<QWidget> view = ViewOf(arguments[1]);
    view->setWindowTitle(QFileInfo(arguments[1]).fileName());
    view->resize(800, 600);
    view->show();
    return QApplication::exec();
}
