; Tambrel's sound driver: plays the byte-code that the NSF builder appends at
; song_header (see ../README.md for the layout and the byte-code).
;
; Channel slots are X = 0, 2, 4, 6, 8 for pulse 1, pulse 2, triangle, noise
; and DPCM; every per-channel variable is a pair of bytes indexed by X, so a
; slot's stream and envelope pointers work with (zp,x) addressing.
;
; Frame counts are kept in "count form": low byte n mod 256 (0 standing for
; 256) and high byte (n - 1) div 256, so that a frame costs one DEC and a
; branch. The byte-code gives lengths and gates in that form already.

.export init, play, code_start, code_end, song_header

SLOT_TRIANGLE = 4
SLOT_NOISE    = 6
SLOT_DPCM     = 8

; state+0 flags
ENDED    = $80     ; the track is over: the slot is skipped
SOUNDING = $40     ; a note is sounding (never on DPCM)
GATED    = $20     ; ... and its gate closes before the event's end
FULL     = $02     ; notes sound for their whole length, gate_length unused
SLUR     = $01     ; the next note comes without a new attack

; Song header offsets; each per-channel field is a pair indexed by X.
HDR_STREAM = 0     ; first byte of the track, 0 for a silent track
HDR_LOOP   = 10    ; where a pass after the first starts, 0 for no loop
HDR_STEP   = 20    ; fractional part of the pass length, over HDR_DENOM
HDR_DENOM  = 30
HDR_ACCUM  = 40    ; the accumulator's start value
HDR_EXTRA  = 50    ; +0 frames to add to a pass without a carry, +1 with one
HDR_TABLES = 60    ; seven table pointers, copied to pitch_lo_ptr...

.segment "ZEROPAGE"
stream:       .res 10
env:          .res 10  ; running envelope; high byte 0: constant volume
next_env:     .res 10  ; envelope the next attack starts; high byte 0: none
counter:      .res 10  ; frames left of the event, count form
gate:         .res 10  ; frames left of sound, count form
length:       .res 10  ; frames of the following events, count form
gate_length:  .res 10  ; sounding frames of the following notes, count form
accum:        .res 10  ; fractional frames of the loop passes so far
volume:       .res 10  ; +0 constant volume, +1 tone bits
level:        .res 10  ; +0 the level last written
state:        .res 10  ; +0 flags, +1 timer high byte last written
correct:      .res 10  ; +0 frames added to the next event, +1 this pass's amount
pitch_lo_ptr: .res 2
pitch_hi_ptr: .res 2
env_lo_ptr:   .res 2
env_hi_ptr:   .res 2
smp_addr_ptr: .res 2
smp_len_ptr:  .res 2
smp_rate_ptr: .res 2
temp:         .res 1
jump:         .res 2
preloading:   .res 1   ; not 0 while init reads the commands before the first events

.macro read_stream
        .local done
        lda (stream,x)
        inc stream,x
        bne done
        inc stream+1,x
done:
.endmacro

.segment "CODE"
code_start:

; A and X (song number, region) are not needed: there is one NTSC song.
init:
        lda #0
        tax
@clear: sta $00,x
        inx
        bne @clear
        ldx #13
@tables:
        lda song_header+HDR_TABLES,x
        sta pitch_lo_ptr,x
        dex
        bpl @tables
        ldx #SLOT_DPCM
@slots:
        lda #1                  ; the first play call starts the first event
        sta counter,x
        lda #15                 ; the defaults the byte-code starts from
        sta volume,x
        lda #FULL
        sta state,x
        lda song_header+HDR_STREAM,x
        sta stream,x
        lda song_header+HDR_STREAM+1,x
        sta stream+1,x
        bne @has_track
        lda #ENDED
        sta state,x
@has_track:
        lda song_header+HDR_ACCUM,x
        sta accum,x
        lda song_header+HDR_ACCUM+1,x
        sta accum+1,x
        lda #$FF                ; no timer high byte written yet
        sta state+1,x
        dex
        dex
        bpl @slots
        lda #$80                ; pulses start at 50 % duty
        sta volume+1
        sta volume+3
        ; The commands before each track's first event take effect now, so
        ; that the first frame, where every track starts, costs less.
        sta preloading
        ldx #SLOT_DPCM
@preload:
        lda state,x
        bmi :+
        jsr fetch
:       dex
        dex
        bpl @preload
        lda #0
        sta preloading
        lda #$0F
        sta $4015
        lda #$08                ; negate set, sweep off: low notes are not muted
        sta $4001
        sta $4005
        lda #$30                ; length counter halted, constant volume 0
        sta $4000
        sta $4004
        sta $400C
        lda #$80                ; triangle silent, its linear counter held at 0
        sta $4008
        lda #0
        sta $4010
        lda #$F8                ; loads the noise length counter once
        sta $400F
        rts

play:
        ldx #SLOT_DPCM
@slot:  lda state,x
        bmi @next
        dec counter,x
        bne @frame
        lda counter+1,x
        beq @event
        dec counter+1,x
@frame: lda state,x
        and #SOUNDING | GATED
        beq @next
        cmp #SOUNDING
        beq @sound
        dec gate,x
        bne @sound
        lda gate+1,x
        beq @gate_off
        dec gate+1,x
@sound: lda env+1,x
        beq @next               ; constant volume: written at the note's start
        lda (env,x)
        bmi @envelope_jump
@level: inc env,x
        bne :+
        inc env+1,x
:       cmp level,x             ; a held level needs no write
        beq @next
        jsr write_level
@next:  dex
        dex
        bpl @slot
        rts
@event: jsr fetch
        jmp @next
@gate_off:
        lda state,x
        and #<~(SOUNDING | GATED)
        sta state,x
        lda #0
        jsr write_level
        jmp @next
@envelope_jump:
        jsr follow_envelope
        jmp @level

; At an envelope's $FF: the next two bytes name the level to go on from.
; Returns that level in A, the pointer on it.
follow_envelope:
        inc env,x
        bne :+
        inc env+1,x
:       lda (env,x)
        sta temp
        inc env,x
        bne :+
        inc env+1,x
:       lda (env,x)
        sta env+1,x
        lda temp
        sta env,x
        lda (env,x)
        rts

; Writes level A (0 to 15) as slot X's volume; never called for DPCM.
write_level:
        sta level,x
        cpx #SLOT_TRIANGLE
        beq @triangle
        bcs @noise
        ora #$30                ; length counter halted, constant volume
        ora volume+1,x          ; duty
        ldy volume_register,x
        sta $4000,y
        rts
@noise: ora #$30
        sta $400C
        rts
@triangle:
        cmp #1                  ; level 0 is silence, any other level sounds
        lda #$80
        bcc :+
        lda #$FF
:       sta $4008
        rts

; Reads commands up to slot X's next event and starts it.
fetch:
        read_stream
        cmp #$80
        bcs command
        ldy preloading
        bne unread
        cpx #SLOT_NOISE
        bcs @number
        tay
        lda (pitch_hi_ptr),y
        sta temp
        lda (pitch_lo_ptr),y
        jmp set_tone_pitch
@number:
        bne :+
        jmp set_noise_pitch
:       jmp start_sample

command:
        cmp #$90
        bcs setting
        cmp #$80
        beq rest
        ldy preloading
        bne @preloading
@dispatch:
        and #$0F
        asl a
        tay
        lda commands,y
        sta jump
        lda commands+1,y
        sta jump+1
        jmp (jump)
@preloading:
        cmp #$85                ; a note or the track's end: an event
        beq unread
        cmp #$87
        beq unread
        bne @dispatch

; Puts back the event byte just read, for the first play call.
unread:
        lda stream,x
        bne :+
        dec stream+1,x
:       dec stream,x
        rts

setting:
        cmp #$C0
        bcs set_envelope
        cmp #$A4
        bcs set_short_length
        cmp #$A0
        bcs set_tone
        and #$0F                ; $90-$9F: a constant volume
        sta volume,x
        lda #0
        sta next_env+1,x
        jmp fetch

set_envelope:
        and #$3F
        tay
        lda (env_lo_ptr),y
        sta next_env,x
        lda (env_hi_ptr),y
        sta next_env+1,x
        jmp fetch

set_short_length:
        sbc #$A3                ; carry is set: $A4 is 1 frame
        sta length,x
        lda #0
        sta length+1,x
        jmp fetch

set_tone:
        and #$03
        cpx #SLOT_NOISE
        beq @noise
        tay
        lda duty_bits,y
        sta volume+1,x
        jmp fetch
@noise: lsr a                   ; mode 1 becomes bit 7 of $400E
        ror a
        sta volume+1,x
        jmp fetch

rest:
        ldy preloading
        bne unread
        lda state,x
        and #<~(SOUNDING | GATED | SLUR)
        sta state,x
        jsr start_counter
        cpx #SLOT_DPCM          ; a rest never cuts a sample
        beq :+
        lda #0
        jmp write_level
:       rts

cmd_note_literal:
        read_stream
        pha
        read_stream
        sta temp
        pla
        cpx #SLOT_NOISE
        bcc set_tone_pitch
        bne :+
        jmp set_noise_pitch
:       jmp start_sample

; A = timer low byte, temp = high byte. The high byte restarts the phase:
; written only when it changes.
set_tone_pitch:
        ldy volume_register,x
        sta $4002,y
        lda temp
        cmp state+1,x
        beq attack
        sta state+1,x
        ora #$F8
        sta $4003,y
        jmp attack

set_noise_pitch:
        and #$0F
        ora volume+1,x
        sta $400E
attack:
        lda state,x
        lsr a
        bcs @slurred
        lda next_env+1,x
        sta env+1,x
        beq @slurred            ; constant volume: the low byte does not matter
        lda next_env,x
        sta env,x
@slurred:
        lda correct,x
        bne @corrected
        lda length,x
        sta counter,x
        lda length+1,x
        sta counter+1,x
@gate:  lda state,x
        and #<~(SLUR | GATED)
        ora #SOUNDING
        sta state,x
        and #FULL
        bne @level
        lda gate_length,x
        sta gate,x
        lda gate_length+1,x
        sta gate+1,x
        lda state,x
        ora #GATED
        sta state,x
@level: lda env+1,x
        beq @constant
        lda (env,x)
        bpl :+
        jsr follow_envelope
:       inc env,x
        bne :+
        inc env+1,x
:       jmp write_level
@constant:
        lda volume,x
        jmp write_level
@corrected:
        jsr corrected_counter
        jmp @gate

; A = sample number: restarts the DMC with it.
start_sample:
        tay
        lda #$0F                ; stops a sample that is playing
        sta $4015
        lda (smp_rate_ptr),y
        sta $4010
        lda (smp_addr_ptr),y
        sta $4012
        lda (smp_len_ptr),y
        sta $4013
        lda #$1F
        sta $4015
; counter = length, lengthened or shortened by a pending correction
start_counter:
        lda correct,x
        bne corrected_counter
        lda length,x
        sta counter,x
        lda length+1,x
        sta counter+1,x
        rts
; From count form to a plain number, add the correction, and back.
corrected_counter:
        ldy length,x
        lda length+1,x
        cpy #0
        bne :+
        clc
        adc #1
:       sta temp
        ldy #0
        lda correct,x
        bpl :+
        dey
:       clc
        adc length,x
        sta counter,x
        tya
        adc temp
        ldy counter,x
        cpy #1
        sbc #0
        sta counter+1,x
        lda #0
        sta correct,x
        rts

cmd_length8:
        read_stream
        sta length,x
        lda #0
        sta length+1,x
        jmp fetch

cmd_length16:
        read_stream
        sta length,x
        read_stream
        sta length+1,x
        jmp fetch

cmd_gate8:
        read_stream
        sta gate_length,x
        lda #0
        sta gate_length+1,x
        beq gate_set

cmd_gate16:
        read_stream
        sta gate_length,x
        read_stream
        sta gate_length+1,x
gate_set:
        lda state,x
        and #<~FULL
        sta state,x
        jmp fetch

cmd_full_gate:
        lda state,x
        ora #FULL
        sta state,x
        jmp fetch

cmd_slur:
        lda state,x
        ora #SLUR
        sta state,x
        jmp fetch

cmd_correct:
        lda correct+1,x
        sta correct,x
        jmp fetch

; The track's end: silence, or the next pass from the loop point, one frame
; longer than the whole frames of the pass length whenever the fractional
; parts carry, so that passes start where the exact times put them.
cmd_end:
        lda song_header+HDR_LOOP+1,x
        bne @loop
        lda #ENDED
        sta state,x
        cpx #SLOT_DPCM          ; a sample plays on to its end
        beq :+
        lda #0
        jmp write_level
:       rts
@loop:  sta stream+1,x
        lda song_header+HDR_LOOP,x
        sta stream,x
        lda song_header+HDR_STEP,x
        ora song_header+HDR_STEP+1,x
        beq @no_carry           ; a whole number of frames a pass
        clc
        lda accum,x
        adc song_header+HDR_STEP,x
        sta accum,x
        lda accum+1,x
        adc song_header+HDR_STEP+1,x
        sta accum+1,x
        lda accum,x
        cmp song_header+HDR_DENOM,x
        lda accum+1,x
        sbc song_header+HDR_DENOM+1,x
        bcc @no_carry
        sta accum+1,x
        lda accum,x
        sbc song_header+HDR_DENOM,x
        sta accum,x
        lda song_header+HDR_EXTRA+1,x
        sta correct+1,x
        jmp fetch
@no_carry:
        lda song_header+HDR_EXTRA,x
        sta correct+1,x
        jmp fetch

code_end:

.segment "RODATA"
duty_bits:
        .byte $00, $40, $80, $C0
; The first APU register of each tone slot, from $4000.
volume_register:
        .byte $00, 0, $04, 0, $08, 0, $0C
; Opcodes $81 to $8F by their low nibble; unknown ones end the track.
commands:
        .addr cmd_end, cmd_length8, cmd_length16, cmd_gate8, cmd_gate16
        .addr cmd_note_literal, cmd_slur, cmd_end, cmd_correct, cmd_full_gate
        .addr cmd_end, cmd_end, cmd_end, cmd_end, cmd_end, cmd_end
song_header:
