#include "components/qr_matrix.h"

#include <dlfcn.h>
#include <qrencode.h>

#include <limits>
#include <memory>

namespace kesto {
namespace {

// libqrencode's calls, resolved from the library opened the first time a code is drawn: only
// the Receive screen draws one, and linked it was loaded and bound before the window showed.
struct QREncode {
    decltype(&::QRcode_encodeData) encodeData = nullptr;
    decltype(&::QRcode_free) free = nullptr;
};

// Null when it isn't installed or lacks a call; the calls stay valid for the life of the process.
const QREncode* qrencode() {
    static const QREncode* const opened = []() -> const QREncode* {
        static QREncode calls;
        // Local: its symbols stay out of the lookups of the program's other libraries.
        void* library = dlopen("libqrencode.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        calls.encodeData =
            reinterpret_cast<decltype(&::QRcode_encodeData)>(dlsym(library, "QRcode_encodeData"));
        calls.free = reinterpret_cast<decltype(&::QRcode_free)>(dlsym(library, "QRcode_free"));
        return calls.encodeData && calls.free ? &calls : nullptr;
    }();
    return opened;
}

}  // namespace

std::optional<QRMatrix> QRMatrix::encode(QByteArrayView bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int>::max()) return std::nullopt;
    const QREncode* library = qrencode();
    if (!library) return std::nullopt;
    const std::unique_ptr<QRcode, decltype(QREncode::free)> code(
        library->encodeData(static_cast<int>(bytes.size()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M),
        library->free);
    if (!code) return std::nullopt;
    const auto modules = static_cast<std::size_t>(code->width) * code->width;
    std::vector<bool> dark(modules);
    for (std::size_t index = 0; index < modules; ++index) dark[index] = code->data[index] & 1;
    return QRMatrix(code->width, std::move(dark));
}

}  // namespace kesto
