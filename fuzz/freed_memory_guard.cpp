// pugixml's memory in the fuzz targets and their replay. pugixml comes
// compiled without the sanitizers, so they never see it read what it has
// freed. Here every block pugixml asks for gets pages of its own, and a
// freed block stays mapped without any access for a while: a read of freed
// pugixml memory faults at once, inside the library too. pugixml frees its
// element pages whole, so what this catches is an edit that goes on using
// elements whose page was emptied (a large removed subtree).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include <pugixml.hpp>

namespace {

struct Block {
    void* base;
    std::size_t length;
};

// Room before each block for its length, aligned for any type.
constexpr std::size_t kHeader = 16;
// Freed blocks kept inaccessible; the oldest are handed back beyond these.
constexpr std::size_t kKeptBlocks = 4096;
constexpr std::size_t kKeptBytes = std::size_t(1) << 30;

std::mutex lock;
std::deque<Block> kept;
std::size_t keptBytes = 0;

void* allocate(std::size_t size) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t length = (size + kHeader + page - 1) / page * page;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    *static_cast<std::size_t*>(base) = length;
    return static_cast<unsigned char*>(base) + kHeader;
}

void deallocate(void* p) {
    if (!p)
        return;
    void* base = static_cast<unsigned char*>(p) - kHeader;
    const std::size_t length = *static_cast<std::size_t*>(base);
    ::madvise(base, length, MADV_DONTNEED);
    ::mprotect(base, length, PROT_NONE);
    std::lock_guard<std::mutex> hold(lock);
    kept.push_back({base, length});
    keptBytes += length;
    while (kept.size() > kKeptBlocks || keptBytes > kKeptBytes) {
        ::munmap(kept.front().base, kept.front().length);
        keptBytes -= kept.front().length;
        kept.pop_front();
    }
}

// Before any pugixml memory is taken: what was taken by one pair of
// functions must be given back to the same pair.
struct Install {
    Install() { pugi::set_memory_management_functions(allocate, deallocate); }
};
__attribute__((init_priority(101))) Install install;

}  // namespace
