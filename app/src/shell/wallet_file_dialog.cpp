#include "shell/wallet_file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include "components/word_wrap_label.h"
#include "model/stored_settings.h"
#include "services/private_files.h"
#include "shell/shell_messages.h"

namespace kesto {

void keepFileDialogHistoryPrivate() {
    const QString folder = settingsFolder();
    createApplicationFolder(folder);
    // Made before Qt writes it: its save keeps the mode of the file it replaces.
    createPrivateFile(folder + QStringLiteral("/QtProject.conf"));
    // Only the native format's path: the program's own settings are in IniFormat.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

namespace {

// `parent`, once the dialog's history is kept private: Qt's dialog reads it as it is made.
QWidget* keepingHistoryPrivate(QWidget* parent) {
    keepFileDialogHistoryPrivate();
    return parent;
}

}  // namespace

WalletFileDialog::WalletFileDialog(QWidget* parent) : QFileDialog(keepingHistoryPrivate(parent)) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(QStringLiteral("Choose"));
    setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    setDirectory(QDir::home());
    auto* message = new WordWrapLabel(shell_message::chooseWalletFile(), this);
    message->setObjectName(QStringLiteral("message"));
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // Above the dialog's own rows, across all its columns.
        QList<std::tuple<QLayoutItem*, int, int, int, int>> items;
        while (grid->count() > 0) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(0, &row, &column, &rows, &columns);
            items.append({grid->takeAt(0), row, column, rows, columns});
        }
        grid->addWidget(message, 0, 0, 1, grid->columnCount());
        for (const auto& [item, row, column, rows, columns] : items) {
            grid->addItem(item, row + 1, column, rows, columns);
        }
    }
}

void WalletFileDialog::accept() {
    // Qt's dialog opens a chosen folder instead of taking it; this one takes it.
    const auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = nameField ? nameField->text() : QString();
    const QStringList selected =
        typed.isEmpty() ? selectedFiles() : QStringList{QDir(directory()).filePath(typed)};
    if (selected.size() != 1) return QFileDialog::accept();
    const QFileInfo entry(selected.front());
    if (entry.isDir()) {
        chosen_ = entry.absoluteFilePath();
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) {
        chosen_ = selectedFiles().front();
    }
}

}  // namespace kesto
