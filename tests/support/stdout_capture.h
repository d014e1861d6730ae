// Capture of standard output at the file-descriptor level: a plug-in has its
// own std::cout (its own copy of the C++ library) but writes through the
// process's C stdout, so the descriptor is what sees everything.
#pragma once

#include <cstdio>
#include <iostream>
#include <string>

#if defined(_WIN32)
#include <io.h>
#define sorvane_dup _dup
#define sorvane_dup2 _dup2
#define sorvane_close _close
#define sorvane_fileno _fileno
#else
#include <unistd.h>
#define sorvane_dup dup
#define sorvane_dup2 dup2
#define sorvane_close close
#define sorvane_fileno fileno
#endif

class stdout_capture {
public:
    stdout_capture()
    {
        std::cout.flush();
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = sorvane_dup(1);
        sorvane_dup2(sorvane_fileno(file_), 1);
    }
    ~stdout_capture()
    {
        if (file_ != nullptr)
            finish();
    }
    stdout_capture(const stdout_capture&) = delete;
    stdout_capture& operator=(const stdout_capture&) = delete;

    std::string finish()
    {
        std::cout.flush();
        std::fflush(stdout);
        sorvane_dup2(saved_, 1);
        sorvane_close(saved_);
        std::string text;
        std::rewind(file_);
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text.append(chunk, got);
        std::fclose(file_);
        file_ = nullptr;
        return text;
    }

private:
    FILE* file_ = nullptr;
    int saved_ = -1;
};
