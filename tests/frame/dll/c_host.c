/* A host written in plain C, with its own declarations of the contract:
   loads the frame-only library, registers it, asks for client interface 1,
   reads its number through GetInterfaceInfo, releases it and unloads.
   Exits 0 when every answer is right. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/callconv.h"

#define CHECK(cond)                                     \
  do {                                                  \
    if (!(cond)) {                                      \
      fprintf(stderr, "%d: failed: %s\n", __LINE__, #cond); \
      return 1;                                         \
    }                                                   \
  } while (0)

typedef struct Callback {
  void* const* vtbl;
  int refs;
  void* strings[8];
  int32_t lengths[8];
  int nstrings;
} Callback;

static int32_t QV3_STDCALL QueryInterface(Callback* self, const void* iid, void** obj) {
  (void)self; (void)iid;
  *obj = NULL;
  return (int32_t)0x80004002u;
}
static uint32_t QV3_STDCALL AddRef(Callback* self) { return (uint32_t)++self->refs; }
static uint32_t QV3_STDCALL Release(Callback* self) { return (uint32_t)--self->refs; }

/* Slots this host has no data for: each answers false or null and removes
   its own arguments (the callback pointer and N more words). */
static uint32_t QV3_STDCALL None3(void* s, void* a, void* b, void* c) { (void)s; (void)a; (void)b; (void)c; return 0; }
static uint32_t QV3_STDCALL None4(void* s, void* a, void* b, void* c, void* d) { (void)s; (void)a; (void)b; (void)c; (void)d; return 0; }
static uint32_t QV3_STDCALL None5(void* s, void* a, void* b, void* c, void* d, void* e) { (void)s; (void)a; (void)b; (void)c; (void)d; (void)e; return 0; }
static uint32_t QV3_STDCALL None2(void* s, void* a, void* b) { (void)s; (void)a; (void)b; return 0; }
static uint32_t QV3_REGISTER RegNone4(void* s, void* a, void* b, void* d, void* c) { (void)s; (void)a; (void)b; (void)c; (void)d; return 0; }
static uint32_t QV3_REGISTER RegNone2(void* s, void* a, void* b) { (void)s; (void)a; (void)b; return 0; }
static uint32_t QV3_REGISTER RegNone1(void* s, void* a) { (void)s; (void)a; return 0; }
static uint32_t QV3_REGISTER RegNone5(void* s, void* a, void* b, void* e, void* d, void* c) { (void)s; (void)a; (void)b; (void)c; (void)d; (void)e; return 0; }

static void QV3_REGISTER AllocateString(Callback* self, void** str, int32_t length) {
  void* storage = calloc((size_t)(length > 0 ? length : 0) + 1, 2);
  if (self->nstrings < 8) {
    self->strings[self->nstrings] = storage;
    self->lengths[self->nstrings++] = length;
  }
  *str = storage;
}
static int32_t QV3_REGISTER StringLength(Callback* self, void* str) {
  for (int i = 0; i < self->nstrings; ++i)
    if (self->strings[i] == str) return self->lengths[i];
  return 0;
}

static void* const kCallbackSlots[23] = {
    (void*)QueryInterface, (void*)AddRef, (void*)Release,
    (void*)None4, /* 3 GetIntSysParameter */
    (void*)None5, /* 4 GetStrSysParameter */
    (void*)None3, /* 5 GetIntOwnParameter */
    (void*)None4, /* 6 GetStrOwnParameter */
    (void*)None4, /* 7 GetOrdObjectProperty */
    (void*)None4, /* 8 GetInt64ObjectProperty */
    (void*)None5, /* 9 GetStrObjectProperty */
    (void*)RegNone4, /* 10 GetObjInterface */
    (void*)None3, /* 11 FindRefItem */
    (void*)None2, /* 12 RefItemCount */
    (void*)None3, /* 13 RefItemByNumber */
    (void*)RegNone2, /* 14 GetFilteredObject */
    (void*)None3, /* 15 FindCheckItem */
    (void*)None2, /* 16 CheckItemCount */
    (void*)None3, /* 17 CheckItemByNumber */
    (void*)RegNone1, /* 18 CurrentVisit */
    (void*)RegNone1, /* 19 CurrentOrder */
    (void*)RegNone5, /* 20 NewEvent */
    (void*)AllocateString, (void*)StringLength,
};

typedef uint8_t(QV3_REGISTER* InitFn)(uint32_t handle, void* mem, int32_t type, int32_t* error,
                                      void* info, uint16_t version);
typedef void(QV3_REGISTER* DoneFn)(void);
typedef int32_t(QV3_STDCALL* GetFn)(int32_t* version, void* callbacks, int32_t number, void** intf);
typedef void(QV3_STDCALL* InfoFn)(void* intf, int32_t param, void** info);
typedef uint32_t(QV3_STDCALL* ReleaseFn)(void* intf);

int main(void) {
  Callback cb;
  memset(&cb, 0, sizeof cb);
  cb.vtbl = kCallbackSlots;

  HMODULE module = LoadLibraryW(L"frametest.dll");
  CHECK(module != NULL);
  InitFn init = (InitFn)(void*)GetProcAddress(module, "INITDLL");
  DoneFn done = (DoneFn)(void*)GetProcAddress(module, MAKEINTRESOURCEA(1));
  GetFn get = (GetFn)(void*)GetProcAddress(module, "GetQV3ClientInterface");
  CHECK(init && done && get);

  unsigned char info[556];
  memset(info, 0xEE, sizeof info);
  int32_t error = 0;
  CHECK(init(0, NULL, 3, &error, info, 1) == 1);
  CHECK(info[8] == 3 && info[9] == 0 && info[12] == 1 && info[13] == 0);
  CHECK(info[7] == 0xEE && info[14] == 0xEE);

  int32_t version = 11;
  void* intf = NULL;
  CHECK(get(&version, &cb, 1, &intf) == 0);
  CHECK(intf != NULL);

  void* const* slots = *(void* const* const*)intf;
  void* text = NULL;
  ((InfoFn)slots[12])(intf, -7, &text);
  CHECK(StringLength(&cb, text) == 1 && ((uint16_t*)text)[0] == '1');
  CHECK(((ReleaseFn)slots[2])(intf) == 0);

  done();
  CHECK(cb.refs == 1); /* the library keeps the latest callback */
  FreeLibrary(module);
  CHECK(cb.refs == 0);
  for (int i = 0; i < cb.nstrings; ++i) free(cb.strings[i]);
  printf("ok\n");
  return 0;
}
