/*
 * Turns bytes into a square grid of dark and light modules by way of libqrencode, copying the
 * result so that the library's own structure is freed on return.
 */
#include "components/qr_matrix.h"

#include <qrencode.h>

#include <limits>
#include <memory>

namespace kesto {

std::optional<QRMatrix> QRMatrix::encode(QByteArrayView bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int>::max()) return std::nullopt;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code) return std::nullopt;
    const auto modules = static_cast<std::size_t>(code->width) * code->width;
    std::vector<bool> dark(modules);
    // Only the lowest bit tells dark from light; libqrencode uses the others for the module's
    // role.
    for (std::size_t index = 0; index < modules; ++index) dark[index] = code->data[index] & 1;
    return QRMatrix(code->width, std::move(dark));
}

}  // namespace kesto
