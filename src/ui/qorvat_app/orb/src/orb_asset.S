/* The orb document, made at build time, embedded read-only. */
    .section .rodata
    .balign 16
    .globl qorvat_orb_asset
    .type qorvat_orb_asset, @object
qorvat_orb_asset:
    .incbin QORVAT_ORB_PATH
    .globl qorvat_orb_asset_end
qorvat_orb_asset_end:
    .section .note.GNU-stack,"",@progbits
