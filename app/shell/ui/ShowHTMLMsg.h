// The notice window: an HTML page of the update site, shown on top without taking the focus.
#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <string_view>


namespace vexel::ui {

class TMessaggio : public QWidget {
    Q_OBJECT

  public:
    // Pages come from the work folder; no other place is loaded.
    explicit TMessaggio(std::filesystem::path workFolder, QWidget* parent = nullptr);

    // Shows the window and loads the page into it (again when it is already open).
    void ShowMsg(std::string_view msgName);
    void ExitClick();

    // The browser, made at the first ShowMsg; null before.
    QWidget* HTMLMsgViewer() const { return viewer_; }

  private:
    std::filesystem::path workFolder_;
    QWidget* viewer_ = nullptr;
};

}  // namespace vexel::ui
