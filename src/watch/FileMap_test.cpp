#include "watch/FileMap.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"

namespace {

// An open file, closed when it goes.
struct TOpenFile {
  explicit TOpenFile(const std::string& path) : Fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TOpenFile() {
    if (Fd >= 0) close(Fd);
  }
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  int Fd;
};

std::string Bytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

TEST(FileMap, CopiesPiecesOutOfTheFile) {
  TTempFolder folder;
  const std::string bytes = Bytes(3 * 4096 + 100);
  ASSERT_TRUE(WriteBytes(folder.File("f"), bytes));
  TOpenFile file(folder.File("f"));
  TFileMap map;
  ASSERT_TRUE(map.Map(file.Fd, bytes.size()));
  EXPECT_EQ(map.Size(), bytes.size());
  const struct {
    uint64_t Offset;
    size_t Size;
  } pieces[] = {{0, 10}, {4090, 20}, {bytes.size() - 7, 7}, {0, bytes.size()}};
  for (const auto& piece : pieces) {
    std::string out(piece.Size, '?');
    ASSERT_TRUE(map.CopyOut(piece.Offset, out.data(), piece.Size));
    EXPECT_EQ(out, bytes.substr(piece.Offset, piece.Size)) << piece.Offset;
  }
  map.Unmap();
  EXPECT_FALSE(map.IsMapped());
  EXPECT_FALSE(map.Map(file.Fd, 0));  // an empty file has nothing to map
}

// The pages past a file's new end are gone; those before it stay. A copy that touches a lost
// page says so, and the next one works as before.
TEST(FileMap, AFileCutShorterFailsTheCopiesPastItsEnd) {
  TTempFolder folder;
  const std::string bytes = Bytes(8 * 4096);
  ASSERT_TRUE(WriteBytes(folder.File("f"), bytes));
  TOpenFile file(folder.File("f"));
  TFileMap map;
  ASSERT_TRUE(map.Map(file.Fd, bytes.size()));
  ASSERT_EQ(truncate(folder.File("f").c_str(), 4096), 0);
  char out[64];
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(map.CopyOut(6 * 4096, out, sizeof out));
    EXPECT_FALSE(map.CopyOut(4096 - 8, out, sizeof out));  // straddles the new end
    ASSERT_TRUE(map.CopyOut(100, out, sizeof out));
    EXPECT_EQ(std::string(out, sizeof out), bytes.substr(100, sizeof out));
  }
}

// A SIGBUS that no copy raised is not caught: the process dies of it as it would without
// the mappings (under AddressSanitizer, whose handler was there first, by its report).
#if defined(__SANITIZE_ADDRESS__)
const auto kDiedOfBusError = testing::ExitedWithCode(1);
constexpr const char* kBusErrorSaid = "BUS";
#else
const auto kDiedOfBusError = testing::KilledBySignal(SIGBUS);
constexpr const char* kBusErrorSaid = "";
#endif

TEST(FileMapDeathTest, ABusErrorOutsideACopyStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("f"), Bytes(2 * 4096)));
  EXPECT_EXIT(
      {
        alarm(10);  // a handler that swallowed the fault would fault again for ever
        TOpenFile file(folder.File("f"));
        TFileMap map;
        if (!map.Map(file.Fd, 2 * 4096)) _exit(11);
        char out[8];
        if (!map.CopyOut(4096, out, sizeof out)) _exit(12);
        void* own = mmap(nullptr, 2 * 4096, PROT_READ, MAP_SHARED, file.Fd, 0);
        if (own == MAP_FAILED || truncate(folder.File("f").c_str(), 0) != 0) _exit(13);
        const volatile char touched = static_cast<const char*>(own)[4096];
        static_cast<void>(touched);
        _exit(0);
      },
      kDiedOfBusError, kBusErrorSaid);
}

}  // namespace
