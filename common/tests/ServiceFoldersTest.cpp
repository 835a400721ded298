/*
 * Checks WhyNotServiceFolder, whose result is empty for an accepted folder and otherwise contains
 * a phrase naming the rule broken. The cases show that "." parts and repeated slashes are ignored.
 * Parts are compared whole, so "/etcetera" passes. System folders are refused along with anything
 * beneath them, while /var, /tmp, /home and /srv are refused themselves but accept subfolders.
 */
#include "common/ServiceFolders.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(ServiceFoldersTest, FoldersOfTheSystemAndSharedParentsAreRefused) {
  struct Case {
    const char* folder;
    const char* why;  // a part of the reason; empty: accepted
  };
  const Case cases[] = {
      {"relative/export", "not an absolute path"},
      {"C:\\SCALEUPLOAD", "not an absolute path"},
      {"/srv/zevra/../../etc", "\"..\""},
      {"/", "root"},
      {"/.", "root"},
      {"//", "root"},
      {"/etc", "system folder"},
      {"/etc/", "system folder"},
      {"//etc", "system folder"},
      {"/etc/./zevra", "system folder"},
      {"/etc/zevra/export", "system folder"},
      {"/usr/local/zevra", "system folder"},
      {"/bin", "system folder"},
      {"/sbin/x", "system folder"},
      {"/lib", "system folder"},
      {"/lib64/x", "system folder"},
      {"/boot", "system folder"},
      {"/dev/shm", "system folder"},
      {"/proc/self", "system folder"},
      {"/sys/x", "system folder"},
      {"/run/user/1000", "system folder"},
      {"/var/run/zevra", "system folder"},
      {"/root/export", "system folder"},
      {"/var", "shares out"},
      {"/var/lib", "shares out"},
      {"/var/log/", "shares out"},
      {"/tmp", "shares out"},
      {"/tmp/.", "shares out"},
      {"/home", "shares out"},
      {"/srv", "shares out"},
      // Names that only begin like a system folder, and folders of the service's own.
      {"/etcetera/export", ""},
      {"/usrdata", ""},
      {"/var/lib/zevrasmd/export", ""},
      {"/var/log/zevrasmd", ""},
      {"/tmp/zevra-test/export", ""},
      {"/home/shop/SCALEUPLOAD/ExportDir", ""},
      {"/srv/zevra/", ""},
      {"/opt/zevrasmd/logo", ""},
  };
  for (const auto& c : cases) {
    auto why = WhyNotServiceFolder(c.folder);
    // An empty expected phrase marks a folder that must be accepted. Otherwise only a substring is
    // checked, so the full wording of the reason may change.
    if (*c.why == '\0') {
      EXPECT_EQ(why, "") << c.folder;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.folder << ": " << why;
    }
  }
}

}  // namespace
}  // namespace common
