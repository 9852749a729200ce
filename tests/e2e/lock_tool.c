/*
 * lock_tool: looks at a port's lock from outside the library, as another
 * program on the machine would. Prints "key value" lines.
 *
 *   lock_tool read NAME TIMEOUT_MS   waits until a mutex NAME exists, then
 *                                    prints its DACL and mandatory label
 *   lock_tool hold NAME MS           makes and holds NAME for MS, with a
 *                                    descriptor that refuses CreateMutexA but
 *                                    lets anyone wait for it, as a service's
 *                                    or another user's scan would make it
 */
#include <aclapi.h>
#include <sddl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static void PrintAcl(const char* which, PACL acl) {
  DWORD i;
  if (acl == NULL) {
    printf("%s none\n", which);
    return;
  }
  for (i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER* header;
    char* sid_text = NULL;
    const char* type;
    ACCESS_MASK mask;
    PSID sid;
    if (!GetAce(acl, i, (void**)&header)) continue;
    /* An allowed ACE and a label ACE share their layout: mask, then SID. */
    mask = ((ACCESS_ALLOWED_ACE*)header)->Mask;
    sid = &((ACCESS_ALLOWED_ACE*)header)->SidStart;
    type = header->AceType == ACCESS_ALLOWED_ACE_TYPE           ? "allow"
           : header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE ? "label"
                                                                : "other";
    ConvertSidToStringSidA(sid, &sid_text);
    printf("%s %s 0x%08lx %s\n", which, type, (unsigned long)mask, sid_text ? sid_text : "?");
    LocalFree(sid_text);
  }
}

static int Read(const char* name, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  HANDLE mutex = NULL;
  PACL dacl = NULL, sacl = NULL;
  PSECURITY_DESCRIPTOR descriptor = NULL;
  DWORD error;
  while ((mutex = OpenMutexA(READ_CONTROL, FALSE, name)) == NULL) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      printf("open_error %lu\n", GetLastError());
      return 1;
    }
    if (GetTickCount() - start > timeout_ms) {
      printf("open_error timeout\n");
      return 1;
    }
    Sleep(20);
  }
  error = GetSecurityInfo(mutex, SE_KERNEL_OBJECT,
                          DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION, NULL, NULL, &dacl,
                          &sacl, &descriptor);
  if (error != ERROR_SUCCESS) {
    printf("security_error %lu\n", error);
    return 1;
  }
  PrintAcl("dacl", dacl);
  PrintAcl("sacl", sacl);
  LocalFree(descriptor);
  CloseHandle(mutex);
  return 0;
}

static int Hold(const char* name, DWORD ms) {
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, NULL, FALSE};
  HANDLE mutex;
  /* Everyone may wait and release; nobody may open it with the full access
     CreateMutexA asks for. Under Wine every program runs as one user, the
     creator's, so where a service's descriptor would keep others out by
     granting only its own account full control, an ACE that denies
     everyone DELETE and WRITE_OWNER keeps out the creator's user too. */
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          "D:(D;;0x00090000;;;WD)(A;;0x00100001;;;WD)", SDDL_REVISION_1,
          &attributes.lpSecurityDescriptor, NULL)) {
    printf("descriptor_error %lu\n", GetLastError());
    return 1;
  }
  mutex = CreateMutexA(&attributes, TRUE, name);
  if (mutex == NULL) {
    printf("create_error %lu\n", GetLastError());
    return 1;
  }
  printf("held %s\n", name);
  fflush(stdout);
  Sleep(ms);
  printf("released %d\n", ReleaseMutex(mutex));
  fflush(stdout);
  CloseHandle(mutex);
  LocalFree(attributes.lpSecurityDescriptor);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "read") == 0) return Read(argv[2], (DWORD)atol(argv[3]));
  if (argc == 4 && strcmp(argv[1], "hold") == 0) return Hold(argv[2], (DWORD)atol(argv[3]));
  fprintf(stderr, "usage: see the comment at the top of lock_tool.c\n");
  return 2;
}
