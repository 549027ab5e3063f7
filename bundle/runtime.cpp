// The module's own copy of the C++ runtime (linked in statically) allocates
// an emergency pool for exceptions thrown while memory is short when the
// module is loaded, and never frees it: every unload of the module would
// leave those 72 KB behind in the host. It is freed here, when the module's
// statics are destroyed at unload (or at the process's exit).
//
// The owner below is constructed before every other static of the module,
// so it is destroyed after all of them: nothing of the module throws after
// the pool is gone. The release frees the pool's block but leaves the
// pool's free list pointing into it. An exception thrown later still takes
// its memory from malloc as always; one thrown while malloc fails would be
// placed in the freed block, corrupting the heap (glibc then aborts the
// process). That can only happen after the module's last static has been
// destroyed, while the module is being unloaded or the process exits, and
// only if a thread still runs module code then and memory has run out.
//
// A build against the host's shared C++ runtime (the sanitizer builds) must
// not touch that runtime's pool, which belongs to the whole process.
#if defined(AMBIVOX_OWN_CXX_RUNTIME)

namespace __gnu_cxx {
void __freeres();  // the C++ runtime's release of its static allocations
}  // namespace __gnu_cxx

namespace {

struct exceptionPoolRelease {
  ~exceptionPoolRelease() { __gnu_cxx::__freeres(); }
};

__attribute__((init_priority(101))) exceptionPoolRelease releaseAtUnload;

}  // namespace

#endif
