#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

#include "services/amount_unit.h"
#include "services/file_descriptor.h"

namespace kesto {

struct Outgoing;
struct Withdrawal;

// One setting the model keeps in the settings file.
template <class Value>
struct StoredSetting {
    QLatin1StringView key;
    // The model's value while nothing is stored under the key, or what is stored can't be read.
    Value (*fallback)();
    // The model's value from the stored one; nothing when it can't be read.
    std::optional<Value> (*read)(const QVariant& stored);

    // The model's value as `settings` holds it. An unreadable value stays stored as it is
    // until the model next writes the key.
    Value in(const QSettings& settings) const {
        if (!settings.contains(key)) return fallback();
        std::optional<Value> value = read(settings.value(key));
        return value ? *std::move(value) : fallback();
    }
};

// One list of records the model keeps in the settings file, under `prefix` followed by the
// wallet's address, or the bare prefix while there is none. `StoredList` (model/payment_records.h)
// reads it with `Record::fromJson`: the records that decode, none while nothing is stored, and
// the text of a list that didn't fully decode kept under the key + ".unreadable".
template <class Record>
struct StoredListKey {
    QLatin1StringView prefix;
};

// Every key the model keeps in the settings file (settingsTable in stored_settings.cpp holds
// the keys, defaults and readers). Keys are never renamed: a build reads what an older one
// stored. Start-up reads each setting with `in`; the operations that change one write its key
// with storeSettings.
struct SettingsTable {
    // The unit amounts are shown and typed in, stored as its raw text.
    StoredSetting<AmountUnit> unit;
    // The bridge server's base URL, stored as its text.
    StoredSetting<QUrl> server;
    // The wallet's own address; none while there is no wallet.
    StoredSetting<std::optional<QString>> address;
    // The payments this wallet broadcast and hasn't seen confirmed yet.
    StoredListKey<Outgoing> outgoing;
    // The withdrawals this wallet sent.
    StoredListKey<Withdrawal> withdrawals;
};
extern const SettingsTable settingsTable;

// The application's settings file, for reading: IniFormat at the XDG config location,
// organisation and application "kesto-wallet". Opened afresh for each use, so that it shows
// what the file holds now. Nothing writes through it: QSettings' own save puts a short file
// in place of the old one when the disk is full, and says it succeeded (storeSettings writes).
std::unique_ptr<const QSettings> openSettings();

// The folder of the settings file: "kesto-wallet" at the XDG config location.
QString settingsFolder();

// One change to the settings file: `key` gets `value`, or goes when there is none.
struct SettingChange {
    QString key;
    std::optional<QVariant> value;
};

// Writes the settings file with `changes` made to what it holds, every other key kept as it
// was: QSettings writes a temporary file beside it, which goes in place through the checked
// writer (`ReplacementFile`, services/atomic_file.h) only once it reads back whole. The
// folder is made 0700 (or narrowed to it) and the file 0600, and a link in the file's place is
// replaced, not followed. Only one program may
// write the file at a time (the one that holds the SettingsLock): what another one wrote
// between this one's read and its write would be lost.
// Returns: whether the file now holds the changes; when not, it is as it was.
bool storeSettings(const std::vector<SettingChange>& changes);

// One program per settings folder: two on the same folders would each save their own copy of
// the payment lists over the other's. The holder is the one writer of the files the program
// keeps.
class SettingsLock {
  public:
    // Takes the settings folder for this program: an exclusive flock on "kesto-wallet.lock" in
    // it (made 0600, and the folder 0700, when missing), which the system lets go when the
    // process ends, even when killed.
    // Returns: nothing while another program holds the folder; a lock that holds nothing when
    // it can't be made (a folder that can't be written): the program then runs unlocked, and
    // its writes fail and say so.
    static std::unique_ptr<SettingsLock> claim();

    // Whether this program holds the folder.
    bool held() const { return lock_.valid(); }

  private:
    explicit SettingsLock(int lock) : lock_(lock) {}

    FileDescriptor lock_;
};

}  // namespace kesto
