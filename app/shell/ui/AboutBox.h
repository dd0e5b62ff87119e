// The About box: the program's name, version and contact links, the update check and the
// options dialog; reduced, it is the splash of the start.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace vexel::ui {

class TAboutBox : public QDialog {
    Q_OBJECT

  public:
    // lang "IT" gives the Italian caption.
    explicit TAboutBox(QWidget* parent = nullptr, const std::string& lang = "EN");

    // The splash: shorter, without border and buttons, shown and painted at once.
    void MakeSplash();
    // Starts the timer that closes the box after its interval.
    void StartTimer();

    // What the two buttons run; unset, they do nothing.
    std::function<void()> onUpdate;
    std::function<void()> onOptions;

    // The maker's addresses shown in the box.
    static constexpr const char* kMakerUrl = "https://www.decodervexel.example/";
    static constexpr const char* kMakerMail = "info@decodervexel.example";

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormShow();
    void Timer1Timer();

    QLabel* Label1 = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* Labelurl = nullptr;
    QLabel* Labelmail = nullptr;
    QPushButton* BitBtnUpdate = nullptr;
    QPushButton* BitBtnOptions = nullptr;
    QTimer* Timer1 = nullptr;
};

}  // namespace vexel::ui
