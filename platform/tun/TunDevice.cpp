#include "TunDevice.h"

#include "VirtioNetHeader.h"

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quolva::tun {

namespace {

int attachTun(const char* name, short flags) {
    int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ifreq ifr{};
    ifr.ifr_flags = flags;
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &ifr) < 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

} // namespace

int openTun(const char* name, bool& vnet) {
    int fd = attachTun(name, IFF_TUN | IFF_NO_PI | IFF_VNET_HDR);
    if (fd >= 0) {
        int hdrSize = sizeof(VirtioNetHeader);
        unsigned offload = TUN_F_CSUM | TUN_F_TSO4;
        if (ioctl(fd, TUNSETVNETHDRSZ, &hdrSize) == 0 && ioctl(fd, TUNSETOFFLOAD, offload) == 0) {
            vnet = true;
            return fd;
        }
        close(fd);
    }
    vnet = false;
    return attachTun(name, IFF_TUN | IFF_NO_PI);
}

} // namespace quolva::tun
