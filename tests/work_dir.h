// A fresh working folder and the bytes of its files, for tests that
// write files (with or without the simulated instrument, sim_process.h).
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The bytes of the file at `path`, at most 16 MiB of them (a file that a
// fault turned into a device such as /dev/full or /dev/zero never ends).
inline std::string Slurp(const std::string& path) {
    constexpr size_t LIMIT = size_t{1} << 24;
    std::ifstream f(path, std::ios::binary);
    std::string s;
    char chunk[65536];
    while (s.size() < LIMIT && f.read(chunk, sizeof chunk).gcount() > 0)
        s.append(chunk, static_cast<size_t>(f.gcount()));
    return s;
}

inline void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

// A fresh working directory, removed with its files afterwards.
struct WorkDir {
    std::string path;
    WorkDir() {
        char tmpl[] = "/tmp/vist_e2eXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~WorkDir() { std::system(("rm -rf " + path).c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The names of the files in `dir`, sorted.
inline std::vector<std::string> FilesIn(const WorkDir& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.path.c_str());
    for (dirent* e = d ? readdir(d) : nullptr; e; e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The files in `dir` whose names end in ".tmp": a run's own file left behind.
inline std::vector<std::string> TempFiles(const WorkDir& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.path.c_str());
    for (dirent* e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
    }
    if (d) closedir(d);
    return names;
}
