#pragma once

#include <cstddef>

namespace kesto {

/* Memory for secrets, kept out of swap (mlock) and out of core dumps (MADV_DONTDUMP).  Small
 * blocks come from pages mapped for secrets alone, each page locked once for all the blocks it
 * will hold; larger ones have pages of their own.  Where the process's lock limit is reached
 * the pages stay unlocked, quietly.
 *
 * Returns: a block of at least `size` bytes aligned to 16; throws std::bad_alloc when no
 *          pages can be mapped.
 */
void* allocate_secret(std::size_t size);

/* Wipes the block and gives it back.
 *
 * In: block: from allocate_secret with the same size, or null.
 */
void release_secret(void* block, std::size_t size) noexcept;

}  // namespace kesto
