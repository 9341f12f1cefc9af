#pragma once

// Work on a medium's task that the operator waits for (ui/mediumwait.h) is of two kinds: the
// medium asked (a file opened, read, a folder listed), which a medium that does not answer
// holds, and what the medium gave worked through (a file read whole, then parsed), which only
// takes its time. A reader puts a MediumReading in the scope of the second, so that the wait
// says the program is reading the file rather than waiting for its medium, and a Cancel then
// never says that the medium did not answer. Outside such work it does nothing.

#include <functional>
#include <utility>

namespace marlow2 {

namespace mediumreading {

// The work's thread: told true as the outermost reading begins and false as it ends.
inline thread_local const std::function<void(bool)> *t_listener = nullptr;
inline thread_local int t_depth = 0;

// Tests: run on the work's thread as each outermost reading begins, after the listener was
// told (a test holds the reading there to look at the wait).
inline std::function<void()> &hookForTest()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace mediumreading

class MediumReading
{
public:
    MediumReading()
    {
        if (mediumreading::t_depth++ > 0)
            return;
        if (mediumreading::t_listener)
            (*mediumreading::t_listener)(true);
        if (mediumreading::hookForTest())
            mediumreading::hookForTest()();
    }
    ~MediumReading()
    {
        if (--mediumreading::t_depth == 0 && mediumreading::t_listener)
            (*mediumreading::t_listener)(false);
    }
    MediumReading(const MediumReading &) = delete;
    MediumReading &operator=(const MediumReading &) = delete;
};

// The wait's side (ui/mediumwait.cpp): listener hears the readings of the work on the calling
// thread while the returned object lives.
class MediumReadingListener
{
public:
    explicit MediumReadingListener(const std::function<void(bool)> *listener)
        : m_before(std::exchange(mediumreading::t_listener, listener))
    { }
    ~MediumReadingListener() { mediumreading::t_listener = m_before; }
    MediumReadingListener(const MediumReadingListener &) = delete;
    MediumReadingListener &operator=(const MediumReadingListener &) = delete;

private:
    const std::function<void(bool)> *m_before;
};

// Tests: hook runs on the work's thread as each reading begins (empty: none).
inline void setMediumReadingHookForTest(std::function<void()> hook)
{
    mediumreading::hookForTest() = std::move(hook);
}

} // namespace marlow2
