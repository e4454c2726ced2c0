#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kesto {

// The keys of the settings the model keeps: the display unit, the bridge server's URL and the
// wallet's address.
inline constexpr QLatin1StringView unitKey("amountUnit");
inline constexpr QLatin1StringView serverKey("server");
inline constexpr QLatin1StringView addressKey("address");

// The application's settings file, for reading: IniFormat at the XDG config location,
// organisation and application "kesto-wallet". Opened afresh for each use, so that it shows
// what the file holds now. Nothing writes through it: QSettings' own save puts a short file
// in place of the old one when the disk is full, and says it succeeded.
std::unique_ptr<const QSettings> openSettings();

// The folder of the settings file: "kesto-wallet" at the XDG config location.
QString settingsFolder();

// One change to the settings file: `key` gets `value`, or goes when there is none.
struct SettingChange {
    QString key;
    std::optional<QVariant> value;
};

// Writes the settings file with `changes` made to what it holds, every other key kept as it
// was, through the checked atomic writer: the folder is made 0700 (or narrowed to it) and the
// file 0600, and a link in the file's place is replaced, not followed. Only one program may
// write the file at a time (the shell holds the settings folder's lock): what another one
// wrote between this one's read and its write would be lost.
// Returns: whether the file now holds the changes; when not, it is as it was.
bool storeSettings(const std::vector<SettingChange>& changes);

// The text of an IniFormat settings file holding `values`, as QSettings writes one and reads
// it back: keys in "General" unless they hold a slash, values of QSettings' own notations.
QByteArray iniFileText(const std::map<QString, QVariant>& values);

}  // namespace kesto
