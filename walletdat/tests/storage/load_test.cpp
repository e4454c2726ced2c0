/*
 * Checks load from a path to a finished WalletFile or an error. The LoadPaths tests cover which
 * file a path stands for, what is refused and with which error, and that a refusal comes without
 * waiting on a pipe, reading a huge file or changing the folder. The LoadStorages tests load
 * generated fixtures and compare the results across byte orders, page sizes and storage formats.
 * Most tests that write files do so in a TempFolder of their own, and LockHolder supplies a second
 * process where a held lock is needed.
 */
#include "storage/load.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bdb/fixture_files.h"
#include "bdb/image_builder.h"
#include "storage/temp_folder.h"

namespace {

using walletdat::load;
using walletdat::StorageFormat;
using walletdat::WalletFile;
using walletdat::WalletNetwork;
using walletdat::error::Error;
using Bytes = std::vector<std::uint8_t>;

// Opening without append replaces a file that is already there, and an empty vector leaves a file
// of zero bytes.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TEST(LoadPaths, AFolderMeansTheWalletDatInsideIt) {
    TempFolder folder;
    write_file(folder.file("wallet.dat"), generated_file("standard-le-4096.dat"));
    auto from_folder = load(folder.path().string());
    ASSERT_TRUE(from_folder) << from_folder.error().display();
    auto from_file = load(folder.file("wallet.dat"));
    ASSERT_TRUE(from_file);
    // Compares the whole parsed content, so both paths must have led to the same file.
    EXPECT_TRUE(*from_folder == *from_file);
    auto with_slash = load(folder.path().string() + "/");
    EXPECT_TRUE(with_slash);
}

TEST(LoadPaths, WhatCantBeOpenedOrIsNoWalletIsRefused) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("empty"));
    write_file(folder.file("zero"), {});
    // One byte short of the sixteen that the next files have, so reading a header must cope with a
    // file that ends early.
    write_file(folder.file("fifteen"), Bytes(15, 0));
    Bytes sixteen(16, 0);
    write_file(folder.file("sixteen"), sixteen);
    // These four bytes at offset 12 are the Berkeley DB B-tree magic 0x00053162 in little-endian
    // order. The rest of the page is missing, so the magic alone must not be enough.
    sixteen[12] = 0x62, sixteen[13] = 0x31, sixteen[14] = 0x05, sixteen[15] = 0x00;
    write_file(folder.file("magic only"), sixteen);
    // SQLite's header is "SQLite format 3" followed by a zero byte. Here the last byte is 1, so a
    // comparison of the fifteen visible characters alone would accept it.
    Bytes sqlite_like = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                         'o', 'r', 'm', 'a', 't', ' ', '3', 1};
    write_file(folder.file("almost sqlite"), sqlite_like);

    struct Case {
        std::string path;
        Error::Kind kind;
    };
    // The third path has a zero byte after the name of an existing file. Handed on as a C string
    // it would end there and open "zero", which answers NotAWallet; Io shows that the path was
    // refused as a whole.
    const Case cases[] = {
        {folder.file("missing"), Error::Kind::Io},
        {folder.file("empty"), Error::Kind::Io},
        {folder.file("zero") + std::string(1, '\0') + "x", Error::Kind::Io},
        {"", Error::Kind::Io},
        {folder.file("zero"), Error::Kind::NotAWallet},
        {folder.file("fifteen"), Error::Kind::NotAWallet},
        {folder.file("sixteen"), Error::Kind::NotAWallet},
        {folder.file("magic only"), Error::Kind::NotAWallet},
        {folder.file("almost sqlite"), Error::Kind::NotAWallet},
    };
    for (const Case& c : cases) {
        auto file = load(c.path);
        ASSERT_FALSE(file) << c.path;
        EXPECT_EQ(file.error().kind(), c.kind) << c.path << ": " << file.error().display();
    }
    // The text is the system's own message for a missing file.
    EXPECT_EQ(load(folder.file("missing")).error(), Error::Io("No such file or directory"));
}

// A file is judged by its first page, whatever its size: 2 GB of zeros (sparse, so it
// costs no disk) is no wallet, and so is 2 GB behind a Berkeley DB magic alone.
TEST(LoadPaths, AHugeFileOfZerosIsNoWalletByItsFirstPage) {
    TempFolder folder;
    const std::string zeros = folder.file("zeros.dat");
    write_file(zeros, {});
    // truncate extends the file with a hole that reads as zeros. The shift is done in off_t
    // because 2 << 30 is 2^31, one more than a 32-bit int can hold.
    ASSERT_EQ(::truncate(zeros.c_str(), off_t{2} << 30), 0);
    auto file = load(zeros);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), Error::NotAWallet());
    EXPECT_EQ(file.error().display(), "This file is not a Litecoin Core (or Bitcoin Core) wallet.");
}

// What load answers for a file it refuses, or nothing when it reads it.
std::optional<Error> refusal(const std::string& path) {
    // Returning the error by value lets a caller compare it after the loaded file is gone, and an
    // empty result compares unequal to any expected error.
    auto file = load(path);
    if (file) return std::nullopt;
    return file.error();
}

TEST(LoadPaths, SpecialFilesAnswerIoAtOnce) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("folder"));
    // The same pipe one level down: the check on the kind of file also has to apply to the
    // wallet.dat found through a folder.
    ASSERT_EQ(::mkfifo(folder.file("folder/wallet.dat").c_str(), 0600), 0);

    // Should a read wait for a writer, a writer is found for it so that the test ends.
    std::mutex mutex;
    // mutex guards done and rescued while the watchdog runs. rescued is read without the lock only
    // after the join.
    std::condition_variable finished;
    bool done = false;
    bool rescued = false;
    // Opening a pipe for reading blocks until a writer opens it. After ten seconds without done
    // the watchdog opens the write end and closes it again, which frees a stuck reader and lets
    // the test fail instead of hang. It goes on looping because the second pipe may block after
    // the first.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
            rescued = true;
            for (const char* name : {"pipe", "folder/wallet.dat"}) {
                // With O_NONBLOCK this open fails at once when nobody is reading, so the watchdog
                // cannot get stuck itself.
                const int writer = ::open(folder.file(name).c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            }
        }
    });
    std::filesystem::create_directory(folder.file("empty"));
    std::filesystem::create_directories(folder.file("nested/wallet.dat"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = folder.file("socket");
    // Strictly less leaves room for the terminating zero, which the zero-initialised address
    // already holds.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    // bind creates the socket's entry in the folder, which is all the test needs; nothing ever
    // listens or connects.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // The sentence says what the path is; the kind stays Io.
    const std::pair<std::string, std::string> cases[] = {
        {folder.file("pipe"), folder.file("pipe") + " is a named pipe, not a wallet file"},
        {folder.file("folder"),
         folder.file("folder/wallet.dat") + " is a named pipe, not a wallet file"},
        {"/dev/null", "/dev/null is a device, not a wallet file"},
        {"/dev/zero", "/dev/zero is a device, not a wallet file"},
        {socket_path, socket_path + " is a socket, not a wallet file"},
        {folder.file("empty"), folder.file("empty") + " is a folder with no wallet.dat in it"},
        {folder.file("nested"),
         folder.file("nested/wallet.dat") + " is a folder, not a wallet file"},
    };
    // Comparing with Error::Io(text) checks the kind and the whole sentence in one step.
    for (const auto& [path, text] : cases) EXPECT_EQ(refusal(path), Error::Io(text)) << path;
    ::close(listener);
    {
        std::lock_guard lock(mutex);
        // Set under the lock, so the watchdog either sees it when it tests the condition or is
        // already waiting when the notification comes.
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    EXPECT_FALSE(rescued) << "opening a named pipe waited for a writer";
}

// The growth of the process's peak resident memory while `run` runs.
template <typename Run>
std::size_t peak_memory_growth(Run run) {
    // VmHWM is the line of Linux's process status that holds the peak resident size in kB. stoull
    // skips the blanks after the colon and stops before the unit. Without such a line both samples
    // are 0, and so is the growth.
    const auto peak = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
        return 0ull;
    };
    // The peak of a process does not fall, so the difference shows only memory used beyond
    // anything the process had needed before.
    const std::size_t before = peak();
    run();
    return peak() - before;
}

TEST(LoadPaths, AFileLongerThanItsPagesIsRefusedBeforeItIsRead) {
    TempFolder folder;
    const Bytes wallet = generated_file("standard-le-4096.dat");
    Bytes one_page_more = wallet;
    // The added 4096 bytes are zeros. The wallet's own pages are unchanged, so only the file's
    // size disagrees with the last page number.
    one_page_more.resize(wallet.size() + 4096);
    write_file(folder.file("one page more.dat"), one_page_more);
    write_file(folder.file("sparse.dat"), wallet);
    // 6 GiB of which only the wallet's pages take room on the disk.
    ASSERT_EQ(::truncate(folder.file("sparse.dat").c_str(), off_t{6} << 30), 0);

    const Error expected = Error::Corrupt("last page number does not match the file size");
    EXPECT_EQ(refusal(folder.file("one page more.dat")), expected);
    std::optional<Error> sparse;
    // Reading the file whole would add up to 6 GiB to the peak. The limit of 64 MiB leaves room
    // for ordinary work and still tells the two apart.
    const std::size_t growth =
        peak_memory_growth([&] { sparse = refusal(folder.file("sparse.dat")); });
    EXPECT_EQ(sparse, expected);
    EXPECT_LT(growth, std::size_t{64} << 20) << "the file was read before it was refused";
}

// A process that holds a write lock on a file until it is told to let go.
class LockHolder {
  public:
    // The lock has to belong to another process: record locks set with fcntl never conflict with
    // those of the process that holds them, so one taken by the test itself would go unnoticed.
    explicit LockHolder(const std::string& path) {
        // ready carries one byte from the child saying whether it has the lock. release carries no
        // data; closing its write end is the signal to let go.
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // The file is created when absent, and it remains after the holder has gone.
            const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
            // Start and length stay zero, and a length of zero means up to the end of the file, so
            // the lock covers all of it.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char locked = descriptor >= 0 && ::fcntl(descriptor, F_SETLK, &lock) == 0 ? 1 : 0;
            (void)!::write(ready[1], &locked, 1);
            // The read returns once every write end of release is closed. For that reason the
            // child closed its own copy first; otherwise it would wait for itself. _exit then
            // leaves without running the exit handlers inherited from the test program.
            char ignored;
            (void)!::read(release[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        // Waiting for the byte means that the lock is held by the time the constructor returns. If
        // the child ends before it reports, the read gives 0 bytes and the constructor throws.
        char locked = 0;
        if (::read(ready[0], &locked, 1) != 1 || locked != 1)
            throw std::runtime_error("no lock taken");
        ::close(ready[0]);
    }
    // Closing the pipe lets the child exit, and the lock goes with it. waitpid returns only after
    // that, so a load right after the scope finds the lock free.
    ~LockHolder() {
        ::close(release_);
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
};

TEST(LoadPaths, ABerkeleyDbWalletWhoseWalletLockAnotherProcessHoldsIsInUse) {
    TempFolder folder;
    write_file(folder.file("wallet.dat"), generated_file("standard-le-4096.dat"));
    write_file(folder.file("copy.sqlite"), generated_file("standard.sqlite"));
    ASSERT_TRUE(load(folder.file("wallet.dat"))) << "no lock file: no lock";
    EXPECT_FALSE(std::filesystem::exists(folder.file(".walletlock")))
        << "the lock file is never created";
    {
        // The lock lasts until the end of this block, so everything that expects InUse has to stay
        // inside it.
        LockHolder node(folder.file(".walletlock"));
        // Taken after the holder has created its lock file, so a later difference could only come
        // from the loads in between.
        const auto before = folder_state(folder.path());
        EXPECT_EQ(refusal(folder.file("wallet.dat")), Error::InUse());
        EXPECT_EQ(refusal(folder.path().string()), Error::InUse());
        EXPECT_TRUE(load(folder.file("copy.sqlite"))) << "SQLite wallets have locks of their own";
        EXPECT_EQ(folder_state(folder.path()), before);
    }
    EXPECT_TRUE(load(folder.file("wallet.dat")))
        << "a lock file nobody holds is left over from an earlier run";
}

TEST(LoadPaths, ABerkeleyDbFileWithNoKnownRecordIsNoWallet) {
    TempFolder folder;
    ImageBuilder builder;
    auto leaf = builder.new_page();
    // The key is a well-formed type, its length 7 and then the seven letters of "unknown". The
    // tree reads without error and the refusal comes from finding no known record.
    builder.leaf(leaf, {ImageBuilder::data("\x07unknown"), ImageBuilder::data("v")});
    write_file(folder.file("unknown.dat"), builder.build(leaf));
    auto file = load(folder.file("unknown.dat"));
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), Error::NotAWallet());
}

TEST(LoadPaths, AStructuralRefusalOfTheBTreeComesOutOfLoad) {
    TempFolder folder;
    Bytes image = generated_file("standard-le-4096.dat");
    // Byte 25 of a Berkeley DB page header is the page type, so this changes the type of page 3 at
    // offset 3 * 4096 + 25 = 12313.
    image[4096 * 3 + 25] = 13;
    write_file(folder.file("damaged.dat"), image);
    auto file = load(folder.file("damaged.dat"));
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().display(),
              "The wallet file is damaged: unexpected page type 13 in the B-tree.");
}

// Works on a copy and sets the two fields that depend on the storage to the values the reference
// has, so that == compares only what came from the records.
WalletFile normalised(WalletFile file) {
    file.storage = StorageFormat::BerkeleyDb;
    file.network = WalletNetwork::Unknown;
    return file;
}

TEST(LoadStorages, TheSameRecordsGiveTheSameWalletFileFromEveryStorage) {
    auto reference = load(generated_path("standard-le-4096.dat"));
    ASSERT_TRUE(reference) << reference.error().display();
    EXPECT_EQ(reference->storage, StorageFormat::BerkeleyDb);
    EXPECT_EQ(reference->network, WalletNetwork::Unknown);
    struct Case {
        const char* file;
        StorageFormat storage;
        WalletNetwork network;
    };
    // The SQLite files name their network while the Berkeley DB ones leave it Unknown, so both
    // fields are checked before normalised levels them.
    const Case cases[] = {
        {"standard-be-4096.dat", StorageFormat::BerkeleyDb, WalletNetwork::Unknown},
        {"standard-le-65536.dat", StorageFormat::BerkeleyDb, WalletNetwork::Unknown},
        {"standard.sqlite", StorageFormat::Sqlite, WalletNetwork::Mainnet},
        {"standard-regtest.sqlite", StorageFormat::Sqlite, WalletNetwork::Regtest},
    };
    for (const Case& c : cases) {
        auto file = load(generated_path(c.file));
        ASSERT_TRUE(file) << c.file << ": " << file.error().display();
        EXPECT_EQ(file->storage, c.storage) << c.file;
        EXPECT_EQ(file->network, c.network) << c.file;
        EXPECT_TRUE(normalised(*file) == *reference) << c.file;
    }
    // These two are compared only with each other: the same wallet in both byte orders, with pages
    // of 512 bytes.
    auto little = load(generated_path("deep-le-512.dat"));
    auto big = load(generated_path("deep-be-512.dat"));
    ASSERT_TRUE(little && big);
    EXPECT_TRUE(*little == *big);
}

TEST(LoadStorages, EveryGeneratedFileLoadsWithTheRecordsItWasGiven) {
    // The expected count and storage come from the manifest, so a newly listed fixture is covered
    // without a change here.
    for (const auto& fixture : generated_manifest()) {
        std::string name = fixture["file"];
        auto file = load(generated_path(name));
        ASSERT_TRUE(file) << name << ": " << file.error().display();
        EXPECT_EQ(file->recognised, fixture["recognised"].get<std::uint64_t>()) << name;
        EXPECT_EQ(file->storage, fixture["storage"] == "sqlite" ? StorageFormat::Sqlite
                                                                : StorageFormat::BerkeleyDb);
        // Fixtures of another kind end here, with only their loading, record count and storage
        // checked. The numbers below belong to the standard wallet, whichever format it is stored
        // in.
        if (fixture["wallet"] != "standard") continue;
        EXPECT_EQ(file->version, 169900u) << name;
        EXPECT_EQ(file->minversion, 159900u) << name;
        EXPECT_EQ(file->flags, 0x40000000Cu) << name;
        EXPECT_TRUE(file->hd_seed_id) << name;
        EXPECT_EQ(file->keys.size(), 3u) << name;
        EXPECT_EQ(file->crypted_keys.size(), 2u) << name;
        EXPECT_EQ(file->master_keys.size(), 1u) << name;
        EXPECT_EQ(file->descriptors.size(), 2u) << name;
        EXPECT_EQ(file->descriptor_keys.size(), 1u) << name;
        EXPECT_EQ(file->descriptor_crypted_keys.size(), 1u) << name;
        EXPECT_EQ(file->names.size(), 2u) << name;
        // C3 A9 is é in UTF-8, so a label outside ASCII has to come through byte for byte.
        EXPECT_EQ(file->names.at("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2"), "label 0 \xC3\xA9") << name;
        EXPECT_EQ(file->purposes.size(), 2u) << name;
        EXPECT_EQ(file->key_paths.size(), 2u) << name;  // the version-1 metadata gives none
    }
}

}  // namespace
