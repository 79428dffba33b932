// AdapterSheet's report and error file follow the writers' one rule for links and special files:
// a link of the user's own (or root's) is followed, a link that anyone else planted is refused,
// only regular files are written, and a read-only file is neither replaced nor appended to.

#include "report_test_support.h"

#include "report_driver.h"
#include "report_writer.h"

#include <vexil/testing/as_user.h>

#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vexil::adaptersheet {
namespace {

namespace fs = std::filesystem;
using testing::FakeAdapters;
using testing::FakeDirect3D;
using vexil::testing::readFile;
using vexil::testing::writeFile;

std::string fakeJson(std::span<const AdapterRecord>)
{
    return "{}";
}

class ReportLinksTest : public testing::ReportFolderTest {
protected:
    int run(std::optional<FakeAdapters> adapters = FakeAdapters{})
    {
        FakeDirect3D fake(adapters);
        std::ostringstream console;
        return runAdapterSheet(console, fake.api());
    }
};

TEST_F(ReportLinksTest, OwnLinksAreFollowedAndStayLinks)
{
    fs::create_directory("kept");
    fs::create_symlink("kept/report.html", reportFileName);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(fs::is_symlink(reportFileName));
    EXPECT_TRUE(readFile("kept/report.html").starts_with("<html>\r\n"));

    fs::create_symlink("kept/errors.txt", errorFileName);
    EXPECT_EQ(run(std::nullopt), -1);
    EXPECT_TRUE(fs::is_symlink(errorFileName));
    EXPECT_TRUE(readFile("kept/errors.txt").starts_with("Error creating Direct3D8 object."));
}

// Run as root in a folder of another user, who planted links to files that are not theirs.
TEST_F(ReportLinksTest, LinksOfAnotherUserAreRefusedAndTheirTargetsKept)
{
    if (!vexil::testing::canSwitchUser())
        GTEST_SKIP() << "needs root to plant a link as another user";
    const std::string precious = "root's own file\n";
    writeFile("precious", precious);
    for (const char* name : {reportFileName, errorFileName}) {
        fs::create_symlink("precious", name);
        ASSERT_EQ(::lchown(name, vexil::testing::nobodyId, vexil::testing::nobodyId), 0);
    }
    EXPECT_EQ(run(), -4) << "the report cannot be written";
    EXPECT_EQ(readFile("precious"), precious);
    EXPECT_TRUE(fs::is_symlink(reportFileName)) << "not this run's report: left alone";
    EXPECT_EQ(run(std::nullopt), -1);
    EXPECT_EQ(readFile("precious"), precious);
}

// Root writing through a folder that another user replaced by a link to root's own folder: the
// report, the JSON document, the error file and the deletion all stop at the link.
TEST_F(ReportLinksTest, AFolderLinkOfAnotherUserOnTheWayIsRefusedForEveryFile)
{
    if (!vexil::testing::canSwitchUser())
        GTEST_SKIP() << "needs root to plant a link as another user";
    using vexil::testing::nobodyId;
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    fs::create_directory("rootdir");
    const std::vector<std::string> names{"caps.html", "caps.json", errorFileName};
    for (const std::string& name : names)
        writeFile("rootdir/" + name, "root's " + name + "\r\n");
    fs::create_directory("nob");
    ASSERT_EQ(::chown("nob", nobodyId, nobodyId), 0);
    ASSERT_EQ(vexil::testing::runAsUser(nobodyId, [] { return ::symlink("../rootdir", "nob/sub"); }), 0);

    for (const bool json : {false, true}) {
        for (const bool direct3dFails : {false, true}) {
            SCOPED_TRACE(json ? "json" : "html");
            SCOPED_TRACE(direct3dFails ? "no Direct3D" : "adapters");
            ReportRequest request{json ? "nob/sub/caps.json" : "nob/sub/caps.html", json ? fakeJson : nullptr};
            request.chosenOutput = true;
            FakeDirect3D fake(direct3dFails ? std::nullopt : std::optional<FakeAdapters>(FakeAdapters{}));
            std::ostringstream console;
            EXPECT_EQ(runAdapterSheet(console, fake.api(), request),
                      direct3dFails ? exitNoDirect3D : exitReportNotWritten);
            for (const std::string& name : names) {
                struct stat st {};
                ASSERT_EQ(::stat(("rootdir/" + name).c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, 0u) << name;
                EXPECT_EQ(readFile("rootdir/" + name), "root's " + name + "\r\n");
            }
            EXPECT_EQ(std::distance(fs::directory_iterator("rootdir"), fs::directory_iterator()), 3);
        }
    }
}

// Root running in a shared folder such as /tmp, where another user put the report's and the
// error file's names first, world-writable: writing into them would hand root's report over,
// and the failure path's deletion would take that user's file away.
TEST_F(ReportLinksTest, FilesOfAnotherUserInAStickyFolderAreNotWritten)
{
    if (!vexil::testing::canSwitchUser())
        GTEST_SKIP() << "needs root to give a file to another user";
    ASSERT_EQ(::chmod(folder().c_str(), 01777), 0);
    for (const char* name : {reportFileName, errorFileName, "caps.json"}) {
        writeFile(name, "planted\n");
        ASSERT_EQ(::chown(name, vexil::testing::nobodyId, vexil::testing::nobodyId), 0);
        ASSERT_EQ(::chmod(name, 0666), 0);
    }
    EXPECT_EQ(run(), -4);
    EXPECT_EQ(run(std::nullopt), -1);
    ReportRequest request{"caps.json", fakeJson};
    request.chosenOutput = true;
    FakeDirect3D fake(FakeAdapters{});
    std::ostringstream console;
    EXPECT_EQ(runAdapterSheet(console, fake.api(), request), exitReportNotWritten);
    for (const char* name : {reportFileName, errorFileName, "caps.json"})
        EXPECT_EQ(readFile(name), "planted\n") << name;
}

TEST_F(ReportLinksTest, OnlyRegularFilesAreWritten)
{
    ASSERT_EQ(::mkfifo(reportFileName, 0666), 0);
    EXPECT_EQ(run(), -4) << "and no wait for a reader";
    EXPECT_TRUE(fs::is_fifo(reportFileName));
    fs::remove(reportFileName);
    if (!vexil::testing::canSwitchUser())
        return;
    ASSERT_EQ(::mknod(reportFileName, S_IFCHR | 0666, ::makedev(1, 3)), 0);  // the null device's numbers
    EXPECT_EQ(run(), -4);
    EXPECT_TRUE(fs::is_character_file(reportFileName));
}

TEST_F(ReportLinksTest, AReadOnlyErrorFileIsNotAppendedTo)
{
    const std::string old = "an earlier run's error\r\n";
    writeFile(errorFileName, old);
    ASSERT_EQ(::chmod(errorFileName, 0444), 0);
    EXPECT_EQ(run(std::nullopt), -1) << "no report to delete: the deletion line would be appended";
    EXPECT_EQ(readFile(errorFileName), old);
}

}  // namespace
}  // namespace vexil::adaptersheet
