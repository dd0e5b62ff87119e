/*
 * Lets the user type the address of a style sheet or pick a file on disk, with one line edit
 * holding either. The constructor builds the controls and wires the three buttons; the picker runs
 * through the callback handed in, so this code opens no file dialog itself. A picked path goes to
 * pickedFile and is shown in the field, while typed text lives only in the field. Both stay
 * readable after OK or Annulla ends the dialog.
 */
#include "CheckXMLXSL.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "UiText.h"
#include "UrlRoutines.h"

namespace vexel::ui {

TFormCheckXSLXML::TFormCheckXSLXML(OpenDialog openDialog, QWidget* parent)
    : QDialog(parent), openDialog_(std::move(openDialog)) {
    setObjectName("FormCheckXSLXML");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* panelLayout = new QVBoxLayout(panel);
    LabelURIFileXMLXSL = new QLabel(panel);
    LabelURIFileXMLXSL->setObjectName("LabelURIFileXMLXSL");
    LabelURIFileXMLXSL->setWordWrap(true);
    EditURIFileXMLXSL = new QLineEdit(panel);
    EditURIFileXMLXSL->setObjectName("EditURIFileXMLXSL");
    EditURIFileXMLXSL->setMinimumWidth(520);
    panelLayout->addWidget(LabelURIFileXMLXSL);
    panelLayout->addWidget(EditURIFileXMLXSL);
    layout->addWidget(panel);
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("ButtonCheckXMLXSLOK");
    auto* cancel = new QPushButton("Annulla", this);
    cancel->setObjectName("ButtonCheckXMLXSLNull");
    auto* select = new QPushButton("Seleziona File", this);
    select->setObjectName("BitBtnSelectXSLFile");
    buttons->addWidget(select);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFormCheckXSLXML::ButtonCheckXMLXSLOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFormCheckXSLXML::ButtonCheckXMLXSLNullClick);
    connect(select, &QPushButton::clicked, this, &TFormCheckXSLXML::BitBtnSelectXSLFileClick);
    // The layout must set the size first, because the centring uses width() and height(): a 560 x
    // 120 dialog on a 1920 x 1080 screen goes to (680, 480).
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        move((s.width() - width()) / 2, (s.height() - height()) / 2);
    }
}

void TFormCheckXSLXML::InputURI(const QString& inputString) {
    EditURIFileXMLXSL->setText(inputString);
}

void TFormCheckXSLXML::BitBtnSelectXSLFileClick() {
    if (!openDialog_) return;
    shell::FileDialogRequest request;
    // The file name part of the address in the field is offered as the preset name.
    request.fileName = shell::ExtractURLFileName(U(EditURIFileXMLXSL->text()));
    request.filter = "XSL File (*.xsl,*.xsl.zip)|*.xsl;*.zip|XSL File (*.xsl)|*.xsl";
    request.defaultExt = "*.zip";
    const auto chosen = openDialog_(request);
    // Cancelling keeps both the field and an earlier pickedFile as they were.
    if (!chosen) return;
    pickedFile = chosen->string();
    InputURI(QP(*chosen));
    // Pending events run here so the new text is painted before the click handler returns; other
    // handlers can run in between.
    QCoreApplication::processEvents();
    EditURIFileXMLXSL->setText(QP(*chosen));
    QCoreApplication::processEvents();
}

void TFormCheckXSLXML::ButtonCheckXMLXSLOKClick() { done(QDialog::Accepted); }

void TFormCheckXSLXML::ButtonCheckXMLXSLNullClick() { done(QDialog::Rejected); }

}  // namespace vexel::ui
