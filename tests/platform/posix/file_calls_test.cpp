// A file opened to look at, on a named pipe: the open does not wait for a writer, and a read
// that would wait for the writer's bytes says so rather than wait.
#include "platform/posix/file_calls.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "support/scratch_directory.hpp"

namespace veskar::platform {
namespace {

TEST(PosixFileCalls, ANamedPipeOpenedToLookAtNeverWaits) {
  testing::ScratchDirectory scratch("veskar-look-");
  const std::string pipe = (scratch.dir() / "PIPE.CFG").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  PosixHostFiles host;

  const HostDeviceInfo looked = host.identify(pipe);
  EXPECT_TRUE(looked.character_device);
  EXPECT_TRUE(looked.named_pipe);

  // No writer: opened to read, this would wait for good.
  const HostOpen opened = host.open_existing(pipe, HostAccess::look);
  ASSERT_EQ(opened.error, HostError::none);
  const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::array<std::uint8_t, 16> bytes{};
  EXPECT_EQ(host.read(opened.handle, bytes).error, HostError::would_wait);
  ASSERT_EQ(::write(writer, "A\r\n", 3), 3);
  const HostTransfer got = host.read(opened.handle, bytes);
  EXPECT_EQ(got.error, HostError::none);
  EXPECT_EQ(got.bytes, 3u);
  ::close(writer);
  EXPECT_EQ(host.close(opened.handle).error, HostError::none);

  // A file on a disk is no named pipe.
  testing::write_host_file(scratch.dir() / "FILE.CFG", "A\r\n");
  const HostDeviceInfo file = host.identify((scratch.dir() / "FILE.CFG").string());
  EXPECT_FALSE(file.character_device);
  EXPECT_FALSE(file.named_pipe);
}

}  // namespace
}  // namespace veskar::platform
