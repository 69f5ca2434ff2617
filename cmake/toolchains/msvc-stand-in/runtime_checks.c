/* What Microsoft's static C runtime provides for /GS and /guard:cf, for the
   stand-in build only (32-bit x86):
   - the cookie that each function with a buffer keeps on its stack, and the
     check of it on return;
   - the check of an indirect call, which Windows replaces with its own where
     Control Flow Guard is on;
   - the load configuration that tells Windows where both are, and where the
     linker put the table of valid call targets (the PE format's
     IMAGE_LOAD_CONFIG_DIRECTORY32, up to its Control Flow Guard fields).
   Compiled without /GS. */
#include <stdint.h>
#include <stdlib.h>

uintptr_t __security_cookie = 0xBB40E64Eu;

void __fastcall __security_check_cookie(uintptr_t cookie) {
  if (cookie != __security_cookie) abort();
}

static void __fastcall guard_check_icall_nop(uintptr_t target) {
  (void)target;
}

void* __guard_check_icall_fptr = (void*)guard_check_icall_nop;

/* Made by the linker. */
extern const void* __guard_fids_table;
extern const char __guard_fids_count[];
extern const char __guard_flags[];
extern const void* __guard_iat_table;
extern const char __guard_iat_count[];
extern const void* __guard_longjmp_table;
extern const char __guard_longjmp_count[];

struct load_config {
  uint32_t size, time_date_stamp;
  uint16_t major_version, minor_version;
  uint32_t global_flags_clear, global_flags_set, critical_section_default_timeout;
  uint32_t de_commit_free_block_threshold, de_commit_total_free_threshold;
  const void* lock_prefix_table;
  uint32_t maximum_allocation_size, virtual_memory_threshold, process_heap_flags;
  uint32_t process_affinity_mask;
  uint16_t csd_version, dependent_load_flags;
  const void* edit_list;
  const void* security_cookie;
  const void* se_handler_table;
  uint32_t se_handler_count;
  const void* guard_cf_check_function_pointer;
  const void* guard_cf_dispatch_function_pointer;
  const void* guard_cf_function_table;
  const void* guard_cf_function_count;
  const void* guard_flags;
  uint16_t code_integrity_flags, code_integrity_catalog;
  uint32_t code_integrity_catalog_offset, code_integrity_reserved;
  const void* guard_address_taken_iat_entry_table;
  const void* guard_address_taken_iat_entry_count;
  const void* guard_long_jump_target_table;
  const void* guard_long_jump_target_count;
};

const struct load_config _load_config_used = {
    .size = sizeof(struct load_config),
    .security_cookie = &__security_cookie,
    .guard_cf_check_function_pointer = &__guard_check_icall_fptr,
    .guard_cf_function_table = &__guard_fids_table,
    .guard_cf_function_count = __guard_fids_count,
    .guard_flags = __guard_flags,
    .guard_address_taken_iat_entry_table = &__guard_iat_table,
    .guard_address_taken_iat_entry_count = __guard_iat_count,
    .guard_long_jump_target_table = &__guard_longjmp_table,
    .guard_long_jump_target_count = __guard_longjmp_count,
};
