// The model compiler as a printer maker uses it: a description that cannot be written whole is
// refused with its file and line and the output folder left as it was; a compiled file whose
// records the reader could not all reach fails the check; and the commented example, installed
// on a printer, shows on its sheet what its comments say.
#include "HostFixture.h"
#include "support/ToolRun.h"

namespace {

std::string quotedPath(const std::string& path)
{
    return "'" + path + "'";
}

// A description that compiles: the cases below break one thing in it at a time.
const std::string kGoodModel = "file \"t.ddd\" {\n"                                                     // 1
                               "  identifier \"t\" format 1280 model \"T\"\n"                              // 2
                               "  record 4 8 { name \"Paper size\" control 1 default 1 options [801] }\n" // 3
                               "  record 14 801 { name \"A4\" refkind 10 refid 9 value value 2 9 }\n"     // 4
                               "}\n"                                                                      // 5
                               "library \"t.zrs\" {\n"                                                     // 6
                               "  5 \"five\"\n"                                                            // 7
                               "}\n";

// The good model with line `line` (1-based) replaced by text.
std::string withLine(int line, const std::string& text)
{
    std::string out;
    std::istringstream in(kGoodModel);
    std::string l;
    for (int n = 1; std::getline(in, l); ++n)
        out += (n == line ? text : l) + "\n";
    return out;
}

} // namespace

TEST(ModelCompilerTest, ADescriptionThatCannotBeWrittenWholeIsRefusedWithItsLine)
{
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } kCases[] = {
        {"a record id past 16 bits", withLine(4, "  record 14 70000 { name \"A4\" value value 2 9 }"),
         "line 4: id 70000 is outside 0-65535"},
        {"a negative record id", withLine(4, "  record 14 -1 { name \"A4\" value value 2 9 }"),
         "line 4: id -1 is outside 0-65535"},
        {"an option id past 16 bits", withLine(3, "  record 4 8 { name \"Paper size\" control 1 options [70000] }"),
         "line 3: id 70000 is outside 0-65535"},
        {"a link id past 16 bits", withLine(5, "  link 14 65536\n}"), "line 5: id 65536 is outside 0-65535"},
        {"a string id past 16 bits", withLine(7, "  70000 \"five\""), "line 7: id 70000 is outside 0-65535"},
        {"a record given twice", withLine(5, "  record 14 801 { name \"Letter\" value value 2 1 }\n}"),
         "line 5: kind 14 id 801 a second time (first on line 4)"},
        {"an entry over a record", withLine(5, "  entry 4 8 2 0\n}"), "line 5: kind 4 id 8 a second time (first on line 3)"},
        {"a string given twice", withLine(7, "  5 \"five\"\n  5 \"again\""),
         "line 8: string 5 of \"t.zrs\" a second time (first on line 7)"},
        {"an empty file", "", "line 1: the description holds no file and no library"},
        {"comments alone", "# a model\n# to come\n", "line 1: the description holds no file and no library"},
        {"a model file outside the output folder", withLine(1, "file \"../t.ddd\" {"),
         "line 1: \"../t.ddd\" is no plain file name"},
        {"a model file in a folder below", withLine(1, "file \"sub/t.ddd\" {"), "line 1: \"sub/t.ddd\" is no plain file name"},
        {"a library outside the output folder", withLine(6, "library \"../t.zrs\" {"),
         "line 6: \"../t.zrs\" is no plain file name"},
        {"a library named by an absolute path", withLine(6, "library \"/tmp/t.zrs\" {"),
         "line 6: \"/tmp/t.zrs\" is no plain file name"},
        {"a model file named ..", withLine(1, "file \"..\" {"), "line 1: \"..\" is no plain file name"},
        // The reader looks for the chained file beside the model, by the name the model gives.
        {"a chained file outside the model's folder", withLine(2, "  identifier \"t\" format 1280 chain \"../x.ddd\""),
         "line 2: chain \"../x.ddd\" is no plain file name"},
        {"a chained file the description does not hold", withLine(2, "  identifier \"t\" format 1280 chain \"x.ddd\""),
         "line 2: chain \"x.ddd\" names no file of the description"},
    };
    ScratchDir dir;
    const std::string out = dir.path("out");
    std::filesystem::create_directories(out);
    std::ofstream(out + "/t.ddd") << "the earlier model";
    std::ofstream(out + "/t.zrs") << "the earlier library";
    const auto before = folderBytes(dir.path(""));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string description = dir.path("bad.ddt");
        std::ofstream(description, std::ios::trunc) << c.text;
        std::string output;
        const int exit = runToolStatus(quotedPath(DDD_COMPILER_PATH) + " " + quotedPath(description) + " " + quotedPath(out),
                                       output);
        EXPECT_EQ(exit, 1) << output;
        EXPECT_NE(output.find(description + ": " + c.error), std::string::npos) << output;
        std::filesystem::remove(description);
        EXPECT_EQ(changedFiles(before, folderBytes(dir.path(""))), std::vector<std::string>{})
            << "the output folder or the folder around it changed";
    }
    // The good description itself compiles over the earlier output: the refusals were its faults.
    std::ofstream(dir.path("good.ddt")) << kGoodModel;
    std::string output;
    EXPECT_EQ(runToolStatus(quotedPath(DDD_COMPILER_PATH) + " " + quotedPath(dir.path("good.ddt")) + " " + quotedPath(out),
                            output),
              0)
        << output;
    EXPECT_NE(fileText(out + "/t.ddd"), "the earlier model");
}

// The reader finds a record by its kind and id: a compiled file that holds one pair twice has a
// record no one can read, and the check names it.
TEST(ModelCompilerTest, TheCheckNamesARecordIdTheFileHoldsTwice)
{
    ScratchDir dir;
    // Ids 0x7A01 and 0x7A02, whose bytes occur nowhere else in the file.
    std::ofstream(dir.path("m.ddt")) << "file \"m.ddd\" {\n format 1280\n"
                                        " record 14 31233 { name \"one\" value value 2 1 }\n"
                                        " record 14 31234 { name \"two\" value value 2 2 }\n}\n";
    std::string output;
    ASSERT_EQ(runToolStatus(quotedPath(DDD_COMPILER_PATH) + " " + quotedPath(dir.path("m.ddt")) + " " +
                                quotedPath(dir.path("")),
                            output),
              0)
        << output;
    const std::string check = quotedPath(DDD_COMPILER_PATH) + " --check " + quotedPath(dir.path("m.ddd"));
    ASSERT_EQ(runToolStatus(check, output), 0) << output;
    EXPECT_EQ(output.find("a second time"), std::string::npos) << output;
    // The second record's id, in the index and in the record itself, made the first's.
    std::string bytes = readFile(dir.path("m.ddd"));
    int changed = 0;
    for (size_t at = bytes.find(std::string("\x02\x7A", 2)); at != std::string::npos;
         at = bytes.find(std::string("\x02\x7A", 2), at + 2), ++changed)
        bytes[at] = '\x01';
    ASSERT_EQ(changed, 2);
    std::ofstream(dir.path("m.ddd"), std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(runToolStatus(check, output), 1) << output;
    EXPECT_NE(output.find("kind 14 id 31233 a second time, at 2 (first at 1)"), std::string::npos) << output;
}

// A compiled model whose chained file is not beside it, or whose chained name leads out of its
// folder, fails the check, which names the chained file; the pair as compiled passes.
TEST(ModelCompilerTest, TheCheckNamesAChainedFileThatIsNotBesideTheModel)
{
    ScratchDir dir;
    const std::string folder = dir.path("models");
    std::filesystem::create_directories(folder);
    // The chained name is 12 characters, so that "../" can take the place of its first three.
    std::ofstream(dir.path("m.ddt")) << "file \"m.ddd\" {\n format 1280\n chain \"abcdefgh.ddd\"\n"
                                        " record 14 801 { name \"one\" value value 2 1 }\n}\n"
                                        "file \"abcdefgh.ddd\" {\n format 1024\n}\n";
    std::string output;
    ASSERT_EQ(runToolStatus(quotedPath(DDD_COMPILER_PATH) + " " + quotedPath(dir.path("m.ddt")) + " " +
                                quotedPath(folder),
                            output),
              0)
        << output;
    const std::string check = quotedPath(DDD_COMPILER_PATH) + " --check " + quotedPath(folder + "/m.ddd");
    ASSERT_EQ(runToolStatus(check, output), 0) << output;
    std::filesystem::rename(folder + "/abcdefgh.ddd", dir.path("efgh.ddd"));
    EXPECT_EQ(runToolStatus(check, output), 1) << output;
    EXPECT_NE(output.find("m.ddd: the reader does not open it: its chained file \"abcdefgh.ddd\" is not beside it"),
              std::string::npos)
        << output;
    // The model's chained name made "../efgh.ddd", a file the reader finds outside its folder.
    std::string bytes = readFile(folder + "/m.ddd");
    const size_t name = bytes.find("abcdefgh.ddd");
    ASSERT_NE(name, std::string::npos);
    bytes.replace(name, 12, std::string("../efgh.ddd\0", 12));
    std::ofstream(folder + "/m.ddd", std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(runToolStatus(check, output), 1) << output;
    EXPECT_NE(output.find("its chained file \"../efgh.ddd\" is no plain file name beside it"), std::string::npos)
        << output;
}

// The example teaches the ids the driver reads its settings by: a printer on it opens with the
// paper, two-sided setting and copies its comments name.
TEST(ModelCompilerTest, TheExampleModelOnAPrinterShowsWhatItsCommentsSay)
{
    ScratchDir dir;
    std::string output;
    ASSERT_EQ(runToolStatus(quotedPath(DDD_COMPILER_PATH) + " " + quotedPath(ZEPH_EXAMPLE_MODEL) + " " +
                                quotedPath(dir.path("")),
                            output),
              0)
        << output;
    const std::string machine = quotedPath(dir.path("machine"));
    ASSERT_EQ(runToolStatus(quotedPath(ZEPHPROPS_PATH) + " --machine " + machine + " --new Example " +
                                quotedPath(driverFile("libzephui.so")) + " --model " + quotedPath(dir.path("example.ddd")),
                            output),
              0)
        << output;
    std::ofstream(dir.path("tour.txt")) << "open preferences \"Example\"\nstop opened\ncancel\n";
    ASSERT_EQ(runToolStatus(quotedPath(ZEPHPROPS_PATH) + " --machine " + machine + " --tour " +
                                quotedPath(dir.path("tour.txt")) + " --out " + quotedPath(dir.path("ui")),
                            output),
              0)
        << output;
    const std::string tree = fileText(dir.path("ui/01-opened.txt"));
    EXPECT_NE(tree.find("ComboBox #1012 \"Off\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("Edit #1011 \"1\""), std::string::npos) << tree;
    const size_t summary = tree.find("Edit #3854 \"");
    ASSERT_NE(summary, std::string::npos) << tree;
    const std::string summaryLine = tree.substr(summary, tree.find('\n', summary) - summary);
    EXPECT_NE(summaryLine.find("A4"), std::string::npos) << summaryLine;
    EXPECT_EQ(summaryLine.find("Off"), std::string::npos) << summaryLine;
}
