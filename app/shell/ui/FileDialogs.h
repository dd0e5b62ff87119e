// The standard open and save dialogs for the requests of the program's code.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "MainView.h"

class QWidget;

namespace vexel::ui {

// "Label|*.a;*.b|Label|*.c" as Qt's "Label (*.a *.b);;Label (*.c)"; a bare pattern stays.
QString QtFilter(const std::string& filter);

// The chosen file; nullopt when cancelled. The open dialog accepts only existing files.
std::optional<std::filesystem::path> RunFileDialog(QWidget* parent,
                                                   const shell::FileDialogRequest& request,
                                                   bool save);

}  // namespace vexel::ui
