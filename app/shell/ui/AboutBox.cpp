/*
 * Builds the About dialog in code and can turn the same object into a start-up splash. The
 * constructor does the wiring: the buttons run the two callbacks, the link labels report through
 * eventFilter, and a one-shot timer stands ready to close the box. FormShow sets title, version
 * and position whenever the box is shown. MakeSplash only reshapes and shows the box; it closes by
 * itself only once StartTimer has been called too.
 */
#include "AboutBox.h"

#include <QApplication>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "UiText.h"
#include "VersionRoutines.h"
#include "vexel/system/ProgramInfo.h"
#include "vexel/system/Process.h"

namespace vexel::ui {

namespace {

constexpr int kSplashMilliseconds = 1000;
constexpr int kTitleCharacters = 40;

// The product picture: a small stamp of dense modules between four corner rings.
QPixmap ProductPicture() {
    // 24 modules of 4 pixels make a side of 96; with a margin of 4 on both sides the picture
    // measures 104.
    constexpr int kModules = 24, kCell = 4, kSide = kModules * kCell;
    QPixmap picture(kSide + 8, kSide + 8);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.translate(4, 4);
    // The fixed seed gives the same pattern at every call.
    QRandomGenerator bits(0x5eed);
    for (int y = 0; y < kModules; ++y)
        for (int x = 0; x < kModules; ++x)
            if (bits.bounded(2)) p.fillRect(x * kCell, y * kCell, kCell, kCell, QColor(20, 30, 60));
    for (QPoint corner : {QPoint(0, 0), QPoint(kSide - 20, 0), QPoint(0, kSide - 20),
                          QPoint(kSide - 20, kSide - 20)}) {
        // Clears 20 by 20 pixels, that is 5 by 5 modules, so that no random module shows between
        // the ring and its centre.
        p.fillRect(QRect(corner, QSize(20, 20)), Qt::white);
        p.setPen(QPen(QColor(20, 30, 60), 3));
        p.drawRect(QRect(corner + QPoint(2, 2), QSize(15, 15)));
        p.fillRect(QRect(corner + QPoint(7, 7), QSize(6, 6)), QColor(20, 30, 60));
    }
    return picture;
}

// A plain label that only looks like a link. It has no click signal, so the caller must install an
// event filter on it, as the constructor does.
QLabel* LinkLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet("color: blue; text-decoration: underline;");
    label->setMouseTracking(true);
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent, const std::string& lang) : QDialog(parent) {
    setObjectName("AboutBox");
    // Every value but the exact "IT" gives the English caption, and nothing else in the box
    // depends on lang.
    setWindowTitle(lang != "IT" ? "Information..." : "Informazioni...");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName("ImageProduct");
    picture->setPixmap(ProductPicture());
    picture->setAlignment(Qt::AlignTop);
    layout->addWidget(picture);

    auto* text = new QVBoxLayout();
    Label1 = new QLabel("Decoder", this);
    Label1->setObjectName("Label1");
    QFont title = Label1->font();
    title.setBold(true);
    title.setPixelSize(24);
    Label1->setFont(title);
    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName("LabelVersion");
    QFont bold = LabelVersion->font();
    bold.setBold(true);
    LabelVersion->setFont(bold);
    text->addWidget(Label1);
    text->addWidget(LabelVersion);
    text->addSpacing(8);
    text->addWidget(new QLabel("Contact information :", this));
    Labelurl = LinkLabel(kMakerUrl, this, "Labelurl");
    Labelmail = LinkLabel(kMakerMail, this, "Labelmail");
    text->addWidget(Labelurl);
    text->addWidget(Labelmail);
    for (const char* detail : {"DecoderVexel development team", "Via dei Timbri 1, Milano",
                               "Support: Monday to Friday, 9:00-17:00"}) {
        auto* small = new QLabel(detail, this);
        QFont f = small->font();
        // Relative to the default font: 10 points become 8.5.
        f.setPointSizeF(f.pointSizeF() * 0.85);
        small->setFont(f);
        text->addWidget(small);
    }
    auto* buttons = new QHBoxLayout();
    BitBtnUpdate = new QPushButton("Update", this);
    BitBtnUpdate->setObjectName("BitBtnUpdate");
    BitBtnUpdate->setToolTip("Update...");
    BitBtnOptions = new QPushButton("Options", this);
    BitBtnOptions->setObjectName("BitBtnOptions");
    buttons->addWidget(BitBtnUpdate);
    buttons->addWidget(BitBtnOptions);
    buttons->addStretch(1);
    text->addSpacing(8);
    text->addLayout(buttons);
    layout->addLayout(text);
    // Ties the size of the box to its contents: the user cannot resize it, and it shrinks when
    // MakeSplash hides the buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The callbacks are looked up at the click, so they may be set or replaced after construction.
    connect(BitBtnUpdate, &QPushButton::clicked, this, [this] {
        if (onUpdate) onUpdate();
    });
    connect(BitBtnOptions, &QPushButton::clicked, this, [this] {
        if (onOptions) onOptions();
    });
    Labelurl->installEventFilter(this);
    Labelmail->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kSplashMilliseconds);
    // Fires once per start; until StartTimer runs, the box stays open.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TAboutBox::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// Centres the box by its current size: on a 1920 by 1080 screen a box of 400 by 200 goes to (760,
// 440). Without a primary screen the position is left alone. The name is cut to its first 40
// characters, and the version is read again from the running executable.
void TAboutBox::FormShow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    Label1->setWordWrap(false);
    Label1->setText(QApplication::applicationName().left(kTitleCharacters));
    LabelVersion->setText(
        "Version " + Q(shell::GetFileVersionText(platform::ExecutablePath(), "%.d.%.d.%.d.%.d")));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Labelurl || watched == Labelmail) {
        switch (event->type()) {
            case QEvent::Enter:
                static_cast<QWidget*>(watched)->setCursor(Qt::PointingHandCursor);
                break;
            case QEvent::Leave:
                static_cast<QWidget*>(watched)->unsetCursor();
                break;
            // Acts on the release of any mouse button, and returning true ends the event here.
            // Enter and Leave only change the cursor and still reach the base class.
            case QEvent::MouseButtonRelease:
                platform::OpenWithDesktop(watched == Labelurl
                                              ? std::string(kMakerUrl)
                                              : "mailto:" + std::string(kMakerMail));
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::MakeSplash() {
    BitBtnUpdate->hide();
    BitBtnOptions->hide();
    // Changing the window flags hides a widget, so the show() below is needed even if the box was
    // already visible.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The box loses the row of its buttons: about 30 pixels of its height.
    FormShow();
    // Applies the layout without the hidden buttons at once, so that adjustSize works with the
    // smaller size. show() then reaches FormShow again through showEvent, which centres the box by
    // that size.
    layout()->activate();
    adjustSize();
    show();
    // Painted now: the message loop does not run yet at this point of the start.
    repaint();
    // Lets pending window events through but holds back clicks and keys until the normal event
    // loop handles them.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A second call restarts the interval: called at 0 and at 600 ms, the box closes at about 1600 ms.
// The timer fires only while events are being processed.
void TAboutBox::StartTimer() { Timer1->start(); }

void TAboutBox::Timer1Timer() { close(); }

}  // namespace vexel::ui
