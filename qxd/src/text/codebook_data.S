/* The text codebook, generated at build time, embedded read-only. */
    .section .rodata
    .balign 16
    .globl qxd_codebook_data
    .type qxd_codebook_data, @object
qxd_codebook_data:
    .incbin QXD_CODEBOOK_PATH
    .globl qxd_codebook_data_end
qxd_codebook_data_end:
    .section .note.GNU-stack,"",@progbits
