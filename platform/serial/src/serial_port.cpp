#include "serial/serial_port.h"

#include "device_open.h"
#include "line_settings.h"
#include "port_lookup.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <shared_mutex>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tq::serial {

namespace {

// Unix98 pseudo-terminal slaves have the major numbers 136 to 143.
bool IsPseudoTerminal(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const unsigned int deviceMajor = major(status.st_rdev);
    return deviceMajor >= 136 && deviceMajor <= 143;
}

} // namespace

struct SerialPort::Impl {
    // Properties, and open/close against each other.
    std::mutex control;
    EventHandler handler;
    std::optional<int> portNumber;
    std::string pathProperty;
    LineSettings settings;
    bool xonXoff = false;
    bool rts = false;
    bool dtr = true;

    // The descriptors live while a shared holder uses them; Close() takes the
    // lock exclusively only after the reader has ended and the stop signal has
    // sent every waiting writer home.
    mutable std::shared_mutex io;
    int fd = -1;
    int stopFd = -1;  // readable once Close() began; never read
    int watchFd = -1; // the reader's wait on the device and stopFd
    bool pseudoTerminal = false;
    std::string openPath;
    std::thread reader;
    std::atomic<std::thread::id> readerId;
    std::atomic<bool> isOpen{false};

    std::mutex writing; // one text at a time on the line

    // A read and a flush never overlap, so that a flush discards exactly what
    // was read before it; the reader drops a chunk whose generation is past.
    std::mutex receive;
    std::atomic<std::uint64_t> flushGeneration{0};

    HRESULT fail(PortError* error, PortError what) {
        HRESULT code = what.code;
        if (error)
            *error = std::move(what);
        return code;
    }
    void release() {
        std::unique_lock lock(io);
        // A pseudo-terminal keeps its exclusive mode after the last close, which
        // would refuse the next open of the same device.
        if (fd >= 0)
            ::ioctl(fd, TIOCNXCL);
        ::close(std::exchange(fd, -1));
        ::close(std::exchange(stopFd, -1));
        ::close(std::exchange(watchFd, -1));
        openPath.clear();
    }
    std::optional<std::string> resolvePath(PortError& error) const;
    PortError configure(int device, const std::string& path) const;
    void readLoop(int device, int stop, int watch, const EventHandler& deliver);
};

std::optional<std::string> SerialPort::Impl::resolvePath(PortError& error) const {
    if (!pathProperty.empty())
        return pathProperty;
    if (!portNumber) {
        error = {E_INVALIDARG, "No port was chosen"};
        return std::nullopt;
    }
    auto path = LookUpPort(*portNumber);
    if (!path)
        error = {kNoSuchPort, "No such port: COM" + std::to_string(*portNumber) +
                                  " is not in the serial-port list"};
    return path;
}

PortError SerialPort::Impl::configure(int device, const std::string& path) const {
    termios tio{};
    if (::tcgetattr(device, &tio) != 0)
        return DeviceError("Cannot read the line settings of", path, errno);
    ApplyLineSettings(tio, settings, xonXoff);
    if (::tcsetattr(device, TCSANOW, &tio) != 0)
        return DeviceError("Cannot set the line settings of", path, errno);
    for (auto [line, on] : {std::pair{TIOCM_RTS, rts}, std::pair{TIOCM_DTR, dtr}}) {
        int bits = line;
        // A pseudo-terminal has no modem lines.
        if (::ioctl(device, on ? TIOCMBIS : TIOCMBIC, &bits) != 0 && errno != ENOTTY &&
            errno != EINVAL)
            return DeviceError("Cannot set the modem lines of", path, errno);
    }
    return {};
}

void SerialPort::Impl::readLoop(int device, int stop, int watch, const EventHandler& deliver) {
    // Edge-triggered: a wait sleeps at once instead of asking the terminal again, which
    // would also wait for its pending input work. Every new input wakes the wait anew, so
    // a read that leaves nothing behind is enough.
    std::array<char, 256> chunk;
    bool readable = false;
    bool hungUp = false;
    for (;;) {
        if (!readable) {
            std::array<epoll_event, 2> events{};
            int ready = ::epoll_wait(watch, events.data(), events.size(), -1);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            std::uint32_t seen = 0;
            for (int i = 0; i < ready; ++i) {
                if (events[static_cast<std::size_t>(i)].data.fd == stop)
                    return;
                seen |= events[static_cast<std::size_t>(i)].events;
            }
            if (seen == 0)
                continue;
            hungUp = (seen & (EPOLLERR | EPOLLHUP)) != 0;
        }

        ssize_t got;
        int err;
        std::uint64_t generation;
        {
            std::lock_guard lock(receive);
            generation = flushGeneration.load();
            got = ::read(device, chunk.data(), chunk.size());
            err = errno;
        }
        // A full chunk may have left more behind, which brings no new wake-up; after a
        // hang-up, read on until the end shows.
        readable = got == static_cast<ssize_t>(chunk.size()) || (got < 0 && err == EINTR) ||
                   (got > 0 && hungUp);
        if (got > 0) {
            for (ssize_t i = 0; i < got && flushGeneration.load() == generation; ++i)
                if (deliver)
                    deliver(CommEvent::Receive, chunk[static_cast<std::size_t>(i)]);
            continue;
        }
        if (got < 0 && (err == EAGAIN || err == EINTR) && !hungUp)
            continue;
        // The far end closed or the device went away (read 0, EIO, or a hang-up
        // with nothing left to read): tell the owner once, then only wait for
        // Close(), since the descriptor would now report ready for ever.
        if (deliver)
            deliver(CommEvent::DeviceLost, 0);
        ::epoll_ctl(watch, EPOLL_CTL_DEL, device, nullptr);
        readable = false;
    }
}

SerialPort::SerialPort() : impl_(std::make_unique<Impl>()) {}

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::SetEventHandler(EventHandler handler) {
    std::lock_guard lock(impl_->control);
    impl_->handler = std::move(handler);
}

void SerialPort::SetCommPort(int portNumber) {
    std::lock_guard lock(impl_->control);
    impl_->portNumber = portNumber;
    impl_->pathProperty.clear();
}

void SerialPort::SetDevicePath(std::string path) {
    std::lock_guard lock(impl_->control);
    impl_->pathProperty = std::move(path);
    impl_->portNumber.reset();
}

HRESULT SerialPort::SetSettings(std::string_view settings) {
    auto parsed = ParseLineSettings(settings);
    if (!parsed)
        return E_INVALIDARG;
    std::lock_guard lock(impl_->control);
    impl_->settings = *parsed;
    return S_OK;
}

void SerialPort::SetXonXoff(bool on) {
    std::lock_guard lock(impl_->control);
    impl_->xonXoff = on;
}

void SerialPort::SetRtsEnable(bool on) {
    std::lock_guard lock(impl_->control);
    impl_->rts = on;
}

void SerialPort::SetDtrEnable(bool on) {
    std::lock_guard lock(impl_->control);
    impl_->dtr = on;
}

HRESULT SerialPort::Open(PortError* error) {
    Impl& d = *impl_;
    std::lock_guard lock(d.control);
    if (d.isOpen)
        return d.fail(error, {E_UNEXPECTED, "The port is already open"});

    PortError why;
    auto path = d.resolvePath(why);
    if (!path)
        return d.fail(error, std::move(why));
    int device = OpenDeviceExclusive(*path, why);
    if (device < 0)
        return d.fail(error, std::move(why));
    why = d.configure(device, *path);
    int stop = -1;
    int watch = -1;
    if (SUCCEEDED(why.code)) {
        stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        watch = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event onStop{EPOLLIN, {.fd = stop}};
        epoll_event onInput{EPOLLIN | EPOLLET, {.fd = device}};
        if (stop < 0 || watch < 0 || ::epoll_ctl(watch, EPOLL_CTL_ADD, stop, &onStop) != 0 ||
            ::epoll_ctl(watch, EPOLL_CTL_ADD, device, &onInput) != 0)
            why = DeviceError("Cannot watch", *path, errno);
    }
    if (FAILED(why.code)) {
        for (int fd : {device, stop, watch})
            if (fd >= 0)
                ::close(fd);
        return d.fail(error, std::move(why));
    }

    {
        std::unique_lock ioLock(d.io);
        d.fd = device;
        d.stopFd = stop;
        d.watchFd = watch;
        d.pseudoTerminal = IsPseudoTerminal(device);
        d.openPath = *path;
    }
    try {
        d.reader = std::thread([&d, device, stop, watch, deliver = d.handler] {
            // Named, so that the port's reader can be told apart in the process.
            ::pthread_setname_np(::pthread_self(), "tq-serial-read");
            d.readLoop(device, stop, watch, deliver);
        });
    } catch (const std::system_error&) {
        d.release();
        return d.fail(error, {E_OUTOFMEMORY, "Cannot start the reader of " + *path});
    }
    d.readerId = d.reader.get_id();
    d.isOpen = true;
    return S_OK;
}

void SerialPort::Close() {
    Impl& d = *impl_;
    if (std::this_thread::get_id() == d.readerId.load())
        return; // from the handler: joining itself would never return
    std::lock_guard lock(d.control);
    if (!d.isOpen)
        return;
    {
        std::shared_lock ioLock(d.io);
        std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(d.stopFd, &one, sizeof one);
    }
    d.reader.join();
    d.readerId = std::thread::id();
    d.release();
    d.isOpen = false;
}

bool SerialPort::IsOpen() const {
    return impl_->isOpen;
}

void SerialPort::FlushInput() {
    Impl& d = *impl_;
    std::shared_lock ioLock(d.io);
    if (d.fd < 0)
        return;
    std::lock_guard lock(d.receive);
    ++d.flushGeneration;
    ::tcflush(d.fd, TCIFLUSH);
}

void SerialPort::FlushOutput() {
    std::shared_lock ioLock(impl_->io);
    // A pseudo-terminal hands every write straight to the far end, so nothing
    // is left to discard that a UART would still hold; flushing would instead
    // drop what the far end has not read yet (a line sent without echo check).
    if (impl_->fd >= 0 && !impl_->pseudoTerminal)
        ::tcflush(impl_->fd, TCOFLUSH);
}

HRESULT SerialPort::Write(char ch) {
    return Write(std::string_view(&ch, 1));
}

HRESULT SerialPort::Write(std::string_view text) {
    Impl& d = *impl_;
    std::shared_lock ioLock(d.io);
    if (d.fd < 0)
        return E_UNEXPECTED;
    std::lock_guard lock(d.writing);
    while (!text.empty()) {
        ssize_t put = ::write(d.fd, text.data(), text.size());
        if (put > 0) {
            text.remove_prefix(static_cast<std::size_t>(put));
            continue;
        }
        if (put == 0)
            return E_FAIL;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return HRESULT_FROM_ERRNO(errno);
        // Output is full, or held by the far end's XOFF: wait for room or Close().
        std::array<pollfd, 2> watched{{{d.stopFd, POLLIN, 0}, {d.fd, POLLOUT, 0}}};
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            return HRESULT_FROM_ERRNO(errno);
        if (watched[0].revents != 0)
            return E_ABORT;
        if (!(watched[1].revents & POLLOUT) &&
            (watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return HRESULT_FROM_ERRNO(EIO);
    }
    return S_OK;
}

std::string SerialPort::DevicePath() const {
    std::shared_lock ioLock(impl_->io);
    return impl_->openPath;
}

} // namespace tq::serial
