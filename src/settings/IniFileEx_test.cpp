#include "settings/IniFileEx.h"

#include <gtest/gtest.h>

#include "FakeFileSystem.h"
#include "system/CodePage.h"

namespace {

const char kPath[] = "C:\\prog.ini";

// The system's own code page, as the program uses it.
TCodePage& SystemCodePage() {
  static const std::unique_ptr<TCodePage> code_page = MakeCodePage();
  return *code_page;
}

// The document `file` loads to, written back as Save writes it.
std::string Normalised(const std::string& file) {
  TFakeFileSystem files;
  files.Files[kPath] = file;
  TIniFileEx ini(kPath, files, SystemCodePage());
  EXPECT_TRUE(ini.Loaded);
  EXPECT_TRUE(ini.Save(kPath, false));
  return files.Files[kPath];
}

TEST(IniFileEx, ExampleFileLoadsToItsSectionsAndSavesAsNineLines) {
  TFakeFileSystem files;
  files.Files[kPath] =
      "\r\n# written by hand\r\nMode = fast\r\n[Config]\r\nSyslogServerIp = 127.0.0.1\r\n"
      ";SyslogServerPort=514\r\n[ Old ]\r\n[config]\r\nx\r\nSendCpuPct=TRUE\r\n";
  TIniFileEx ini(kPath, files, SystemCodePage());
  ASSERT_TRUE(ini.Loaded);
  ASSERT_EQ(ini.Count(), 3);
  EXPECT_EQ(ini.GetSectionByIndex(0)->Name, "__Default_Section__");
  EXPECT_EQ(ini.GetSectionByIndex(1)->Name, "Config");
  EXPECT_EQ(ini.GetSectionByIndex(2)->Name, "config");
  EXPECT_EQ(ini.GetSectionByIndex(1)->ValueByIndex(1)->Name, ";SyslogServerPort");
  EXPECT_EQ(ini.GetSectionByName("CONFIG"), ini.GetSectionByIndex(1));
  EXPECT_EQ(ini.GetSectionByName("Old"), nullptr);

  ASSERT_TRUE(ini.Save(kPath, false));
  EXPECT_EQ(files.Files[kPath],
            "[__Default_Section__]\r\nMode=fast\r\n\r\n[Config]\r\nSyslogServerIp=127.0.0.1\r\n"
            ";SyslogServerPort=514\r\n\r\n[config]\r\nSendCpuPct=TRUE\r\n");
}

TEST(IniFileEx, ReaderEdgesAsWrittenBack) {
  struct Case {
    const char* name;
    std::string file;
    std::string saved;
  };
  const Case cases[] = {
      {"empty file", "", ""},
      {"comments and blanks only", "# a\r\n\r\n   \r\n\t# b", ""},
      {"[] is a value line", "[]", "[__Default_Section__]\r\n[]=\r\n"},
      // Written as "[ ]" so the empty name survives the next load (not "[]", a value line).
      {"[ ] is an empty name", "[ ]\r\nk=v", "[ ]\r\nk=v\r\n"},
      {"bracket inside a name", "[a]b]\r\nk=v", "[a]b]\r\nk=v\r\n"},
      {"unclosed header", "[Config\r\n", "[__Default_Section__]\r\n[Config=\r\n"},
      {"first = splits", "[s]\r\nkey = a = b", "[s]\r\nkey=a = b\r\n"},
      {"one character lines", "[s]\r\nx\r\n=\r\nk=v", "[s]\r\nk=v\r\n"},
      {"==", "[s]\r\n==", "[s]\r\n==\r\n"},
      {"comment after blanks", "[s]\r\n   # note\r\nk=v", "[s]\r\nk=v\r\n"},
      {"semicolon is no comment", "[s]\r\n;note", "[s]\r\n;note=\r\n"},
      {"line without =", "[s]\r\nflag", "[s]\r\nflag=\r\n"},
      {"sections without values vanish", "[a]\r\n[b]\r\nk=v\r\n[c]", "[b]\r\nk=v\r\n"},
      {"values before any header", "k=v\r\n[s]\r\nx=1",
       "[__Default_Section__]\r\nk=v\r\n\r\n[s]\r\nx=1\r\n"},
      {"repeated names kept", "[s]\r\na=1\r\na=2\r\n[S]\r\na=3",
       "[s]\r\na=1\r\na=2\r\n\r\n[S]\r\na=3\r\n"},
      {"lone CR is dropped", "[s]\r\na=1\rb=2\r\n", "[s]\r\na=1b=2\r\n"},
      {"Ctrl-Z ends the file", "[s]\r\na=1\x1A\r\nb=2\r\n", "[s]\r\na=1\r\n"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Config]\r\nk=v",
       "[__Default_Section__]\r\n\xEF\xBB\xBF[Config]=\r\nk=v\r\n"},
      {"LF line ends, last line open", "[s]\nk=v", "[s]\r\nk=v\r\n"},
      {"control characters trimmed", "\t[s]\x01\r\n\tk\t=\tv \x02\r\n", "[s]\r\nk=v\r\n"},
      {"header name trimmed", "[\t Old \t]\r\nk=v", "[Old]\r\nk=v\r\n"},
      {"long line", "[s]\r\nk=" + std::string(200000, 'v'),
       "[s]\r\nk=" + std::string(200000, 'v') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Normalised(c.file), c.saved);
  }
}

TEST(IniFileEx, LineLengthsCountCharactersNotBytes) {
  // "\xC3\xA9" is one character in two bytes: too short for a line, like "x".
  EXPECT_EQ(Normalised(SystemCodePage().Utf8ToAnsi("[s]\r\n\xC3\xA9\r\nk=v\r\n")),
            "[s]\r\nk=v\r\n");
  // A byte that is no character in UTF-8 still counts as one: "=\x94" is a line of two, and
  // stays one through the next load.
  EXPECT_EQ(Normalised("[s]\r\n=\x01\x94"), "[s]\r\n=\x94\r\n");
  EXPECT_EQ(Normalised("[s]\r\n=\x94\r\n"), "[s]\r\n=\x94\r\n");
}

TEST(IniFileEx, FileInNormalFormRoundTripsByteForByte) {
  const std::string file =
      "[__Default_Section__]\r\nk=v\r\n\r\n[Config]\r\nSYSLOGSERVERIP=h\xC3\xA9te\r\n"
      "a=1\r\na=2\r\n\r\n[ ]\r\n;x=\r\n==\r\n";
  EXPECT_EQ(Normalised(file), file);
  EXPECT_EQ(Normalised(Normalised(file)), file);
}

TEST(IniFileEx, LookupsMatchAsciiCaseOnlyAndTakeTheFirst) {
  TFakeFileSystem files;
  TIniFileEx ini("", files, SystemCodePage());
  // File bytes are in the system's code page; the names in memory are UTF-8.
  ini.LoadFromText(SystemCodePage().Utf8ToAnsi(
      "[cOnFiG]\r\nKey=1\r\nkey=2\r\n[config]\r\nk=3\r\n[\xC3\x84x]\r\nk=4"));
  for (const char* name : {"Config", "CONFIG", "config"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ini.GetSectionByName(name), ini.GetSectionByIndex(0));
  }
  EXPECT_EQ(ini.GetSectionByName("\xC3\xA4x"), nullptr);  // a differs from A only beyond ASCII
  EXPECT_EQ(ini.GetSectionByName("\xC3\x84X"), ini.GetSectionByIndex(2));
  EXPECT_EQ(ini.GetSectionByName(" config"), nullptr);  // no trimming of the request
  EXPECT_EQ(ini.GetSectionByIndex(0)->GetValue("KEY").AsString(), "1");
  EXPECT_EQ(ini.GetSectionByIndex(-1), nullptr);
  EXPECT_EQ(ini.GetSectionByIndex(3), nullptr);
  EXPECT_EQ(ini.GetSectionByIndex(0)->ValueByIndex(2), nullptr);
}

TEST(IniFileEx, GetValueCreatesMissingKeysInUpperCase) {
  TFakeFileSystem files;
  TIniFileEx ini(kPath, files, SystemCodePage());
  EXPECT_FALSE(ini.Loaded);
  TIniSection& section = ini.AddSection(std::make_unique<TIniSection>("Config"));
  EXPECT_EQ(section.GetValue("SyslogServerIp").AsString(), "");
  section.GetValue("Mixed\xC3\xA4z").SetAsString(" padded ");
  EXPECT_EQ(ini.GetIniValue("config", "syslogserverip").Name, "SYSLOGSERVERIP");
  ASSERT_TRUE(ini.Save(kPath, false));
  EXPECT_EQ(files.Files[kPath], SystemCodePage().Utf8ToAnsi(
                                    "[Config]\r\nSYSLOGSERVERIP=\r\nMIXED\xC3\xA4Z= padded \r\n"));
  TIniFileEx again(kPath, files, SystemCodePage());
  EXPECT_EQ(again.GetIniValue("Config", "MIXED\xC3\xA4Z").AsString(), "padded");
}

TEST(IniFileEx, GetIniValueFallsBackToTheDummyWithoutCreatingSections) {
  TFakeFileSystem files;
  TIniFileEx ini(kPath, files, SystemCodePage());
  TIniValue& dummy = ini.GetIniValue("Missing", "Key");
  EXPECT_EQ(dummy.Name, "Dummy");
  EXPECT_EQ(dummy.AsString(), "");
  dummy.SetAsString("kept");
  EXPECT_EQ(ini.GetIniValue("Other", "Any").AsString(), "kept");
  EXPECT_EQ(ini.Count(), 0);
  ASSERT_TRUE(ini.Save(kPath, false));
  EXPECT_EQ(files.Files[kPath], "");
}

TEST(IniFileEx, SectionCopiesAndAssign) {
  TIniSection source("Src");
  source.Add(std::make_unique<TIniValue>("a", "1"));
  source.Add(std::make_unique<TIniValue>("b", "2"));
  TIniSection copy(source);
  EXPECT_EQ(copy.Name, "");
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.ValueByIndex(1)->Text(), "b=2");
  EXPECT_NE(copy.ValueByIndex(1), source.ValueByIndex(1));

  TIniSection target("Dst");
  target.Add(std::make_unique<TIniValue>("old", "x"));
  target.Assign(source);
  EXPECT_EQ(target.Name, "Dst");
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.ValueByIndex(0)->Text(), "a=1");

  target.Assign(target);
  EXPECT_EQ(target.Count(), 0);

  source.Delete(0);
  source.Delete(5);
  ASSERT_EQ(source.Count(), 1);
  EXPECT_EQ(source.ValueByIndex(0)->Name, "b");
}

TEST(IniFileEx, SectionsByNameAreCopiesGroupedBySortedItem) {
  TFakeFileSystem files;
  TIniFileEx ini("", files, SystemCodePage());
  ini.LoadFromText("[b]\r\nv=b1\r\n[A]\r\nv=a1\r\n[c]\r\nv=c1\r\n[a]\r\nv=a2\r\n[b]\r\nv=b2");
  struct Case {
    const char* names;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"b,a,A", {"a1", "a2", "b1", "b2"}},
      {"  c  b", {"b1", "b2", "c1"}},
      {"\"a\",x", {"a1", "a2"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    const std::unique_ptr<TIniSections> found = ini.GetSectionsByName(c.names);
    std::vector<std::string> values;
    for (int i = 0; i < found->Count(); ++i) {
      EXPECT_EQ(found->GetSectionByIndex(i)->Name, "");
      values.push_back(found->GetSectionByIndex(i)->ValueByIndex(0)->AsString());
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(found->GetSectionByIndex(found->Count()), nullptr);
  }
  EXPECT_TRUE(ini.DeleteSectionsByName("B, x"));
  EXPECT_EQ(ini.SaveToText(), "[A]\r\nv=a1\r\n\r\n[c]\r\nv=c1\r\n\r\n[a]\r\nv=a2\r\n");
}

TEST(IniFileEx, LoadAppendsAndSaveHonoursFailIfExists) {
  TFakeFileSystem files;
  files.Files["one.ini"] = "[a]\r\nk=1\r\n";
  files.Files["two.ini"] = "[b]\r\nk=2\r\n";
  TIniFileEx ini("one.ini", files, SystemCodePage());
  EXPECT_TRUE(ini.Load("two.ini"));
  EXPECT_EQ(ini.FileName(), "two.ini");
  EXPECT_FALSE(ini.Save("one.ini", true));
  EXPECT_EQ(files.Files["one.ini"], "[a]\r\nk=1\r\n");
  EXPECT_TRUE(ini.Save("three.ini", true));
  EXPECT_EQ(files.Files["three.ini"], "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n");
  ini.Clear();
  EXPECT_EQ(ini.Count(), 0);
  EXPECT_TRUE(ini.Save("one.ini", false));
  EXPECT_EQ(files.Files["one.ini"], "");
}

// A CR or LF inside a name or value would split its line when read back (and Ctrl-Z end the
// file there): such a document is never written. A section without values is not written, so
// its name does not count.
TEST(IniFileEx, SaveRefusesTextsThatWouldReadBackAsOtherLines) {
  struct Case {
    const char* name;
    const char* section;
    const char* value_name;
    std::string value;
    bool saved;
  };
  const Case cases[] = {
      {"plain texts", "s", "k", "v", true},
      {"LF in a value", "s", "k", "v\n[Pasted]", false},
      {"CR in a value", "s", "k", "v\r", false},
      {"CR LF in a value name", "s", "k\r\nx", "v", false},
      {"LF in a section name", "a\nb", "k", "v", false},
      {"Ctrl-Z in a value", "s", "k", "v\x1A", false},
      {"a file just within what Load reads", "s", "k", std::string(kMaxIniFileBytes - 100, 'v'),
       true},
      {"a file longer than Load reads", "s", "k", std::string(kMaxIniFileBytes, 'v'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeFileSystem files;
    files.Files[kPath] = "[old]\r\nk=v\r\n";
    TIniFileEx ini(kPath, files, SystemCodePage());
    ini.AddSection(std::make_unique<TIniSection>(c.section))
        .Add(std::make_unique<TIniValue>(c.value_name, c.value));
    ini.AddSection(std::make_unique<TIniSection>("empty\r\n"));
    EXPECT_EQ(ini.Save(kPath, false), c.saved);
    EXPECT_EQ(files.Files[kPath] != "[old]\r\nk=v\r\n", c.saved);
    EXPECT_EQ(files.TempFilesCreated, c.saved ? 1 : 0);
  }
}

TEST(IniFileEx, ReadErrorKeepsTheSectionsCompletedBeforeIt) {
  TFakeFileSystem files;
  const std::string file = "[a]\r\nx=1\r\n[b]\r\ny=2\r\nz=3\r\n";
  files.Files[kPath] = file;
  files.UnreadableFiles.insert(kPath);
  files.ReadFailsAfter = file.find("z=");
  TIniFileEx ini(kPath, files, SystemCodePage());
  EXPECT_FALSE(ini.Loaded);
  EXPECT_EQ(ini.SaveToText(), "[a]\r\nx=1\r\n");
}

TEST(IniFileEx, MissingFileGivesAnEmptyDocument) {
  TFakeFileSystem files;
  TIniFileEx ini(kPath, files, SystemCodePage());
  EXPECT_FALSE(ini.Loaded);
  EXPECT_EQ(ini.Count(), 0);
  EXPECT_EQ(ini.FileName(), kPath);
}

}  // namespace
