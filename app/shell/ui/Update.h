// The choice offered when a newer version of the program exists.
#pragma once

#include <QDialog>
#include <string>

class QPushButton;

namespace vexel::ui {

class TFormUpdate : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kChoiceCancel = 0;
    static constexpr int kChoiceDownload = 1;
    static constexpr int kChoiceWebSite = 2;

    // lang "IT" gives the Italian button captions; the question reads the same in both.
    explicit TFormUpdate(QWidget* parent = nullptr, const std::string& lang = "EN");

    // The last choice: 0 cancel, 1 download the software, 2 show the web site. Closing the
    // window by its title bar leaves it as it was.
    int FormScelta = kChoiceCancel;

    void ButtonUpdateClick();
    void ButtonWebClick();
    void ButtonExitClick();

  private:
    QPushButton* ButtonUpdate = nullptr;
    QPushButton* ButtonWeb = nullptr;
    QPushButton* ButtonExit = nullptr;
};

}  // namespace vexel::ui
