// The console tool end to end: a catalogue read, written back and read
// again; the decimal-comma build; the trace of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catload.h"
#include "console_files.h"
#include "e2e_fixture.h"
#include "sim_process.h"
#include "test_record.h"
#include "test_util.h"

namespace {

// A name the instrument holds with a tab in it is written quoted, so that
// reading, writing back and reading again gives the same file byte for byte.
TEST(RoundTrip, ANameWithATabComesBackAsItWas) {
    WorkDir dir;
    // Names padded to 100 characters, as the instrument gives them back.
    std::vector<CableRecord> held;
    for (const char* name : {"a\tb", "\"q\"\tz", "plain"}) {
        held.push_back(TestRecord(name));
        std::string padded = std::string(name) + std::string(100 - std::strlen(name), ' ');
        std::strcpy(held.back().name, padded.c_str());
    }
    Spit(dir / "records.txt", ExpectedRecords(held.data(), 3));
    Sim sim(dir, {"--records", dir / "records.txt"});
    Result r = Exec(dir, {sim.line, "R:1:3"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string first = Slurp(dir / "From_Vistemar.txt");
    EXPECT_NE(first.find("\r\n\"a\tb"), std::string::npos);
    Spit(dir / "To_Vistemar.txt", first);
    r = Exec(dir, {sim.line, "W:1:3"});
    ASSERT_EQ(r.status, 0) << r.out;
    r = Exec(dir, {sim.line, "R:1:3"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), first);
}

// The simulated instrument holds what its records file holds, the
// coefficient items included: a read gives the file back byte for byte.
TEST(RoundTrip, TheSimulatorKeepsTheItemsOfItsRecordsFile) {
    WorkDir dir;
    std::vector<CableRecord> held = {KnownRecord(), TestRecord("free items")};
    held[0].items[5] = {23, 0.125f};   // a label past the table, as "?23"
    Spit(dir / "records.txt", ExpectedRecords(held.data(), 2));
    Sim sim(dir, {"--records", dir / "records.txt"});
    Result r = Exec(dir, {sim.line, "R:1:2"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), Slurp(dir / "records.txt"));
}

// The name field of a record line, without the blanks a write pads it with.
std::string NameOf(const std::string& line) {
    std::string name = line.substr(0, line.find('\t'));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

// Read, write back unchanged, read, write, read: the first write-back may
// pad names with blanks, and from then on nothing changes.
TEST(RoundTrip, ConsoleReadAndWriteBackKeepEveryRecord) {
    WorkDir dir;
    Sim sim(dir, {"--round-trip-set"});
    const std::string range = "1:" + std::to_string(ROUND_TRIP_RECORDS);
    std::vector<std::string> reads, stored;
    for (int pass = 0; pass < 3; ++pass) {
        Result r = Exec(dir, {sim.line, "R:" + range});
        ASSERT_EQ(r.status, 0) << r.out;
        reads.push_back(Slurp(dir / "From_Vistemar.txt"));
        if (pass == 2) break;
        Spit(dir / "To_Vistemar.txt", reads.back());
        r = Exec(dir, {sim.line, "W:" + range});
        ASSERT_EQ(r.status, 0) << r.out;
        stored.push_back(Slurp(sim.save));
    }
    EXPECT_EQ(reads[2], reads[1]);
    EXPECT_EQ(stored[1], stored[0]);
    // The first write-back changed nothing but the padding of names.
    const auto sent = std::make_unique<CableCatalogue>();
    FillRoundTripCatalogue(sent.get());
    EXPECT_EQ(reads[0], ExpectedRecords(sent->records, ROUND_TRIP_RECORDS));
    std::vector<std::string> first = Lines(reads[0]), second = Lines(reads[1]);
    ASSERT_EQ(first.size(), ROUND_TRIP_RECORDS + 1);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 1; i < first.size(); ++i) {
        EXPECT_EQ(NameOf(second[i]), NameOf(first[i])) << i;
        EXPECT_EQ(second[i].substr(second[i].find('\t')), first[i].substr(first[i].find('\t'))) << i;
    }
}

TEST(DecimalComma, TheCommaBuildReadsItsOwnFilesAndThePointBuildReadsThemToo) {
    WorkDir dir;
    Sim sim(dir, {"--count", "4"});
    Result r = Exec(dir, {sim.line, "R:1:2"}, VIST_COM_COMMA_EXE);
    ASSERT_EQ(r.status, 0);
    std::string file = Slurp(dir / "From_Vistemar.txt");
    std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    std::string numbers = lines[1].substr(lines[1].find('\t'), 60);   // after the name
    EXPECT_EQ(numbers.find('.'), std::string::npos) << numbers;
    EXPECT_NE(numbers.find(','), std::string::npos);
    const auto builtin = BuiltinCatalogue(4);
    const CableRecord first = builtin->records[0], second = builtin->records[1];
    // Write the two lines back to records 3 and 4, once with each build.
    Spit(dir / "To_Vistemar.txt", file);
    for (const char* exe : {VIST_COM_COMMA_EXE, VIST_COM_EXE}) {
        r = Exec(dir, {sim.line, "W:3:2"}, exe);
        ASSERT_EQ(r.status, 0) << exe;
        const auto saved = LoadSaved(sim);
        for (int k = 0; k < 2; ++k) {
            const CableRecord& want = k ? second : first;
            const CableRecord& got = saved->records[2 + k];
            EXPECT_NEAR(got.diameter, want.diameter, 1e-6) << exe;
            EXPECT_NEAR(got.section, want.section, 1e-6) << exe;
            EXPECT_NEAR(got.r_per_km, want.r_per_km, 1e-5) << exe;
            EXPECT_NEAR(got.twist, want.twist, 1e-6) << exe;
        }
    }
}

}  // namespace

namespace {

// A trace line without its time: direction, length, hex and reading.
std::string Untimed(const std::string& line) { return line.substr(line.find('\t') + 1); }

// The reading (the last field) of each line.
std::vector<std::string> Readings(const std::vector<std::string>& lines) {
    std::vector<std::string> r;
    for (const std::string& l : lines) r.push_back(l.substr(l.rfind('\t') + 1));
    return r;
}

TEST(Trace, ConsoleTraceMatchesTheSimulatorsLogLineByLine) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> readings;   // "PC->"/"PC<-" and the reading
    };
    const Case cases[] = {
        {{"R:2:2"},
         {"PC-> opening frame", "PC<- reply, checksum ok", "PC-> continue", "PC<- reply, checksum ok",
          "PC-> read request num 2 count 2", "PC<- record frame, checksum ok", "PC-> continue",
          "PC<- record frame, checksum ok", "PC-> continue"}},
        {{"W:5:2"},
         {"PC-> opening frame", "PC<- reply, checksum ok", "PC-> continue", "PC<- reply, checksum ok",
          "PC-> write record index 4", "PC<- reply, checksum ok", "PC-> write record index 5",
          "PC<- reply, checksum ok"}},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        Spit(dir / "To_Vistemar.txt", FileToWrite(3));
        Sim sim(dir, {"--count", "20"});
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), sim.line);
        Result r = Exec(dir, args, VIST_COM_EXE, {"VIST_TRACE=" + (dir / "trace.txt")});
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> pc = Lines(Slurp(dir / "trace.txt"));
        sim.Frames(c.readings.size() / 2 + 1);   // the last frame may still be on its way
        std::vector<std::string> log = sim.TraceLines();
        ASSERT_EQ(pc.size(), c.readings.size()) << c.args[0];
        ASSERT_EQ(log.size(), pc.size()) << c.args[0];
        std::vector<std::string> got = Readings(pc);
        for (size_t i = 0; i < pc.size(); ++i) {
            EXPECT_EQ(Untimed(pc[i]), Untimed(log[i])) << c.args[0] << " line " << i;
            EXPECT_EQ(pc[i].substr(pc[i].find('\t') + 1, 4) + " " + got[i], c.readings[i]) << c.args[0];
        }
        EXPECT_EQ(Readings(log), got);
    }
}

// VIST_TRACE naming a folder or a file that cannot be created: the run does
// its job untraced and says so in one line on standard error.
TEST(Trace, AFileThatCannotBeOpenedIsSaidAndTheRunGoesOn) {
    WorkDir dir;
    Sim sim(dir, {"--count", "20", "--no-pace"});
    for (const std::string& path : {dir.path, dir / "no-such-folder/trace.txt"}) {
        SCOPED_TRACE(path);
        std::remove((dir / "From_Vistemar.txt").c_str());
        Result r = Exec(dir, {sim.line, "R:1:2"}, VIST_COM_EXE, {"VIST_TRACE=" + path});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(Slurp(dir / "From_Vistemar.txt"), ExpectedFile(0, 2));
        const std::string words = Cp("VIST_TRACE: файл '" + path + "' не открывается для записи (");
        EXPECT_EQ(r.err.substr(0, words.size()), words) << r.err;
        EXPECT_NE(r.err.find(Cp(") - протокол обмена не ведется\n")), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
