/* tiravel-c-relay: the floor under tiravel-server's room relay, for comparing CPU per delivery.
 *
 *   tiravel-c-relay PORT          (listens on 127.0.0.1:PORT; peer-bench's "crelay" target drives it)
 *
 * One thread, one epoll set, plain TCP. A client's first line is "join NAME"; it is answered "joined N"
 * (its seat, 1-4) or "full". Every later line is copied as it is to the other members of its room.
 *
 * What it does, like tiravel-server on one loop: a socket is registered once (edge-triggered, never
 * re-armed), read into one buffer shared by all, and what a round of epoll_wait queues for a connection
 * leaves in one send at the end of the round; for a client that stops reading, lines past 1 MiB of
 * backlog are dropped.
 * What it does not do: no WebSocket (no handshake, framing or masking), no JSON, no sign-in, no
 * heartbeats, no limits per client, no TLS; lines are at most 4 KiB. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

enum { kRoomSize = 4, kMaxLine = 4096, kMaxPending = 1 << 20, kRooms = 1 << 16, kEvents = 512 };

struct Room;

struct Connection {
    int fd;
    int seat; /* 0 until joined */
    struct Room* room;
    char partial[kMaxLine]; /* the start of a line still arriving */
    size_t partialSize;
    char* out; /* what waits to be sent */
    size_t outSize, outCapacity;
    int dirty; /* on the list of connections to flush at the end of this round */
};

struct Room {
    char name[64];
    int used;
    int nextSeat;
    struct Connection* members[kRoomSize];
};

static struct Room rooms[kRooms];
static struct Connection** dirtyList;
static size_t dirtyCount, dirtyCapacity;

static unsigned long Hash(const char* text) {
    unsigned long hash = 5381;
    for (; *text; ++text) {
        hash = hash * 33 + (unsigned char)*text;
    }
    return hash;
}

/* Open addressing; a room's slot is freed when its last member goes. */
static struct Room* FindOrMakeRoom(const char* name) {
    for (unsigned long probe = Hash(name), n = 0; n < kRooms; ++probe, ++n) {
        struct Room* room = &rooms[probe % kRooms];
        if (!room->used) {
            memset(room, 0, sizeof *room);
            room->used = 1;
            room->nextSeat = 1;
            snprintf(room->name, sizeof room->name, "%s", name);
            return room;
        }
        if (strcmp(room->name, name) == 0) {
            return room;
        }
    }
    return NULL;
}

static void Queue(struct Connection* to, const char* data, size_t size) {
    if (to->outSize + size > kMaxPending) {
        return; /* it does not read: this line is lost to it */
    }
    if (to->outSize + size > to->outCapacity) {
        to->outCapacity = (to->outSize + size) * 2;
        to->out = realloc(to->out, to->outCapacity);
    }
    memcpy(to->out + to->outSize, data, size);
    to->outSize += size;
    if (!to->dirty) {
        to->dirty = 1;
        if (dirtyCount == dirtyCapacity) {
            dirtyCapacity = dirtyCapacity ? dirtyCapacity * 2 : 1024;
            dirtyList = realloc(dirtyList, dirtyCapacity * sizeof *dirtyList);
        }
        dirtyList[dirtyCount++] = to;
    }
}

static void Leave(struct Connection* connection) {
    struct Room* room = connection->room;
    if (room == NULL) {
        return;
    }
    int left = 0;
    for (int i = 0; i < kRoomSize; ++i) {
        if (room->members[i] == connection) {
            room->members[i] = NULL;
        }
        left += room->members[i] != NULL;
    }
    if (left == 0) {
        room->used = 0; /* a tombstone would be sounder; rooms are few and short here */
    }
    connection->room = NULL;
}

static void Drop(struct Connection* connection) {
    Leave(connection);
    close(connection->fd);
    connection->fd = -1; /* freed once no list holds it: see Flush */
    if (!connection->dirty) {
        free(connection->out);
        free(connection);
    }
}

static void HandleLine(struct Connection* from, const char* line, size_t size) {
    if (from->room == NULL) {
        char name[64] = {0};
        if (size < 6 || memcmp(line, "join ", 5) != 0 || size - 5 >= sizeof name) {
            Queue(from, "bad\n", 4);
            return;
        }
        memcpy(name, line + 5, size - 6);
        struct Room* room = FindOrMakeRoom(name);
        int seatIndex = -1;
        for (int i = 0; room != NULL && i < kRoomSize && seatIndex < 0; ++i) {
            if (room->members[i] == NULL) {
                seatIndex = i;
            }
        }
        if (seatIndex < 0) {
            Queue(from, "full\n", 5);
            return;
        }
        room->members[seatIndex] = from;
        from->room = room;
        from->seat = room->nextSeat++;
        char reply[32];
        Queue(from, reply, (size_t)snprintf(reply, sizeof reply, "joined %d\n", from->seat));
        return;
    }
    for (int i = 0; i < kRoomSize; ++i) {
        struct Connection* to = from->room->members[i];
        if (to != NULL && to != from) {
            Queue(to, line, size);
        }
    }
}

/* Reads until the socket is empty (edge-triggered); false when the connection ended. */
static int ReadAll(struct Connection* connection) {
    static char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = recv(connection->fd, buffer, sizeof buffer, 0);
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        size_t at = 0;
        while (at < (size_t)got) {
            const char* end = memchr(buffer + at, '\n', (size_t)got - at);
            if (end == NULL) {
                const size_t rest = (size_t)got - at;
                if (connection->partialSize + rest > kMaxLine) {
                    return 0;
                }
                memcpy(connection->partial + connection->partialSize, buffer + at, rest);
                connection->partialSize += rest;
                break;
            }
            const size_t size = (size_t)(end - (buffer + at)) + 1;
            if (connection->partialSize > 0) {
                if (connection->partialSize + size > kMaxLine) {
                    return 0;
                }
                memcpy(connection->partial + connection->partialSize, buffer + at, size);
                HandleLine(connection, connection->partial, connection->partialSize + size);
                connection->partialSize = 0;
            } else {
                HandleLine(connection, buffer + at, size);
            }
            at += size;
        }
    }
}

/* Sends what is queued; keeps the rest for EPOLLOUT. A failing connection is dropped (and freed unless
 * it is on the round's list). */
static void Flush(struct Connection* connection) {
    size_t sent = 0;
    while (sent < connection->outSize) {
        const ssize_t n = send(connection->fd, connection->out + sent, connection->outSize - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Drop(connection);
                return;
            }
            break;
        }
        sent += (size_t)n;
    }
    memmove(connection->out, connection->out + sent, connection->outSize - sent);
    connection->outSize -= sent;
}

static void FlushRound(void) {
    for (size_t i = 0; i < dirtyCount; ++i) {
        struct Connection* connection = dirtyList[i];
        if (connection->fd >= 0) {
            Flush(connection);
        }
        connection->dirty = 0;
        if (connection->fd < 0) {
            free(connection->out);
            free(connection);
        }
    }
    dirtyCount = 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tiravel-c-relay PORT\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons((uint16_t)atoi(argv[1]))};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 4096) != 0) {
        perror("tiravel-c-relay: listen");
        return 1;
    }
    const int epoll = epoll_create1(0);
    struct epoll_event event = {.events = EPOLLIN, .data.ptr = NULL};
    epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
    fprintf(stderr, "tiravel-c-relay listening on %s, pid %d\n", argv[1], getpid());
    struct epoll_event ready[kEvents];
    for (;;) {
        const int count = epoll_wait(epoll, ready, kEvents, -1);
        for (int i = 0; i < count; ++i) {
            struct Connection* connection = ready[i].data.ptr;
            if (connection == NULL) {
                int fd;
                while ((fd = accept4(listener, NULL, NULL, SOCK_NONBLOCK)) >= 0) {
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                    struct Connection* opened = calloc(1, sizeof *opened);
                    opened->fd = fd;
                    struct epoll_event wanted = {.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET,
                                                 .data.ptr = opened};
                    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &wanted);
                }
                continue;
            }
            if (connection->fd < 0) {
                continue;
            }
            if ((ready[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && !ReadAll(connection)) {
                Drop(connection);
                continue;
            }
            if ((ready[i].events & EPOLLOUT) && connection->outSize > 0 && !connection->dirty) {
                Flush(connection);
            }
        }
        FlushRound();
    }
}
