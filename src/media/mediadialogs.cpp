/*
 * Message boxes and the save dialog come here: when a test has set hooks, each call goes to the
 * matching hook and no dialog is shown; otherwise a modal Qt dialog is run and its answer
 * returned.
 */
#include "media/mediadialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace marlow2::media {

namespace {
DialogHooks *g_hooks = nullptr;
}

void setDialogHooks(DialogHooks *hooks)
{
    g_hooks = hooks;
}

void showMessage(QWidget *parent, const QString &text, const QString &informative)
{
    // A hook stands in only when its own function is set, so a test may script messages alone and
    // still get the real save dialog.
    if (g_hooks && g_hooks->message) {
        g_hooks->message(text, informative);
        return;
    }
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Marlow 2"));
    // Plain text, so the text and any file name in it are shown exactly as given, never read as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informative);
    box.exec();
}

QString chooseSaveFile(QWidget *parent, const QString &title, const QString &folder,
                       const QString &suggestedName, const QString &filter)
{
    if (g_hooks && g_hooks->saveFile)
        return g_hooks->saveFile(folder, suggestedName, filter);
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(suggestedName);
    // Cancelled, or accepted with nothing picked, gives an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace marlow2::media
