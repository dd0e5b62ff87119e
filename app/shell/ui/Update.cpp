/*
 * Asks the user what to do about an available update and keeps the answer in FormScelta. Each
 * button stores its choice and closes the window, so the caller reads FormScelta once the dialog
 * has ended. The dialog's own result cannot tell the choices apart, because close() ends a QDialog
 * as rejected whichever button was pressed.
 */
#include "Update.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexel::ui {

TFormUpdate::TFormUpdate(QWidget* parent, const std::string& lang) : QDialog(parent) {
    setObjectName("FormUpdate");
    setWindowTitle("Update...");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    const bool italian = lang == "IT";
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel("E' disponibile un aggiornamento del programma, cosa vuoi fare:", this);
    question->setObjectName("LabelQuestion");
    layout->addWidget(question);
    auto* buttons = new QHBoxLayout();
    ButtonUpdate = new QPushButton(italian ? "Scarica software..." : "Download software...", this);
    ButtonUpdate->setObjectName("ButtonUpdate");
    ButtonWeb = new QPushButton(italian ? "Visualizza sito Web..." : "Show Web-site...", this);
    ButtonWeb->setObjectName("ButtonWeb");
    ButtonExit = new QPushButton(italian ? "Annulla" : "Cancel", this);
    ButtonExit->setObjectName("ButtonExit");
    for (QPushButton* b : {ButtonUpdate, ButtonWeb, ButtonExit}) {
        // Push buttons in a QDialog are auto-default unless told otherwise; switching this off
        // keeps the Enter key from picking a choice by accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(ButtonUpdate, &QPushButton::clicked, this, &TFormUpdate::ButtonUpdateClick);
    connect(ButtonWeb, &QPushButton::clicked, this, &TFormUpdate::ButtonWebClick);
    connect(ButtonExit, &QPushButton::clicked, this, &TFormUpdate::ButtonExitClick);
    if (parent) move(parent->window()->geometry().center() - rect().center());
}

void TFormUpdate::ButtonUpdateClick() {
    FormScelta = kChoiceDownload;
    close();
}

void TFormUpdate::ButtonWebClick() {
    FormScelta = kChoiceWebSite;
    close();
}

// Sets the choice explicitly, so a dialog that is shown again forgets an earlier download or
// web-site answer.
void TFormUpdate::ButtonExitClick() {
    FormScelta = kChoiceCancel;
    close();
}

}  // namespace vexel::ui
