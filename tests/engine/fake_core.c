/* A stand-in core library for the binding's own tests. It answers predictably,
 * records what it was handed, and can leave out symbols (FAKE_CORE_PARTIAL) to
 * exercise binding failures. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static char calls[256];
static char init_first[4096];
static char init_second[64];
static size_t traffic_size;

static char* copy_text(const char* text)
{
    size_t n = strlen(text);
    char* block = malloc(n + 1);
    memcpy(block, text, n + 1);
    return block;
}

static void record(const char* name)
{
    if (strlen(calls) + strlen(name) + 2 < sizeof calls) {
        strcat(calls, name);
        strcat(calls, ";");
    }
}

/* Test hooks. */
const char* FakeCoreCalls(void) { return calls; }
const char* FakeCoreInitFirst(void) { return init_first; }
const char* FakeCoreInitSecond(void) { return init_second; }
void FakeCoreSetTrafficSize(size_t n) { traffic_size = n; }

/* "{}" starts; a text beginning with '[' is swallowed (""); anything else is
 * answered with itself, so a round trip of the text can be checked. */
char* StartCore(char* config)
{
    record("StartCore");
    if (strcmp(config, "{}") == 0 || config[0] == '[')
        return copy_text("");
    return copy_text(config);
}

char* StopCore(void)
{
    record("StopCore");
    return copy_text("stopped");
}

char* GetTraffic(void)
{
    if (traffic_size == 0)
        return copy_text("123,45");
    char* block = malloc(traffic_size + 1);
    memset(block, '7', traffic_size);
    block[traffic_size] = '\0';
    return block;
}

int64_t MeasureOutboundDelay(char* config, char* url)
{
    return 1000000 + (int64_t)strlen(config) * 1000 + (int64_t)strlen(url);
}

#ifndef FAKE_CORE_PARTIAL
int64_t MeasureDelay(char* url)
{
    return 2000000 + (int64_t)strlen(url);
}
#endif

void SetMemoryLimit(void) { record("SetMemoryLimit"); }

void InitEnv(char* first, char* second)
{
    record("InitEnv");
    strncpy(init_first, first, sizeof init_first - 1);
    strncpy(init_second, second, sizeof init_second - 1);
}

#ifndef FAKE_CORE_PARTIAL
char* LibVersion(void) { return copy_text("fake core 1.0 \xc3\xbc \xe4\xb8\xad"); }
#endif
