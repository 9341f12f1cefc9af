#pragma once

// Message boxes and the save dialog of the media browser, in one place so tests can
// script them.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace marlow2::media {

void showMessage(QWidget *parent, const QString &text, const QString &informative = {});
// The chosen path, empty when cancelled.
QString chooseSaveFile(QWidget *parent, const QString &title, const QString &folder,
                       const QString &suggestedName, const QString &filter);

// Tests: replace the two (nullptr restores the real dialogs).
struct DialogHooks
{
    std::function<void(const QString &text, const QString &informative)> message;
    std::function<QString(const QString &folder, const QString &suggestedName, const QString &filter)> saveFile;
};
void setDialogHooks(DialogHooks *hooks);

} // namespace marlow2::media
