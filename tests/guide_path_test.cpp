// Where the programs find the user's guide: from their own folder, the
// installed place under the prefix, the sources only from the build tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "text/guide.h"

namespace {

TEST(Guide, FoundFromTheProgramsFolder) {
    const struct {
        const char* folder;
        const char* guide;
    } cases[] = {
        {"/usr/bin", "/usr/share/doc/vistemar/guide/index.html"},
        {"/usr/local/bin", "/usr/local/share/doc/vistemar/guide/index.html"},
        {"/opt/Мои программы/bin", "/opt/Мои программы/share/doc/vistemar/guide/index.html"},
        // Neither a prefix's bin nor a build tree: the current folder's
        // docs/ is never taken.
        {"/home/ivan/bin-old", ""},
        {"/tmp", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GuideFor(c.folder), c.guide) << c.folder;
}

// A program in the build tree (its folder holds CMakeCache.txt) finds the
// guide of the sources, which is there.
TEST(Guide, TheBuildTreeFindsTheSources) {
    char folder[] = "/tmp/vist_guideXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string cache = std::string(folder) + "/CMakeCache.txt";
    FILE* f = std::fopen(cache.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string guide = GuideFor(folder);
    std::remove(cache.c_str());
    rmdir(folder);
    EXPECT_EQ(guide, std::string(VIST_SOURCE_DIR) + "/docs/guide/index.html");
    struct stat st;
    EXPECT_EQ(stat(guide.c_str(), &st), 0) << guide;
}

}  // namespace
