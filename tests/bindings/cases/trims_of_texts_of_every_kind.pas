program p;
{ The trims take the units up to the space off both ends, or off one, and
  answer a wide text, whatever their argument holds: letters past ASCII at
  the ends, control characters, a no-break space (no blank: it stays), a
  text of blanks only or none, a wide text, a number. The argument itself
  is left as it was. }
var w: Variant; s: String;
begin
  OutType(Trim(' ' + #1 + 'абв ' + #31));
  Out('[' + TrimLeft(#9 + ' яz ') + ']');
  Out('[' + TrimRight(' zя ' + #10) + ']');
  Out(Length(Trim(#160 + 'a' + #160)));
  Out(Length(TrimLeft(#160 + ' ')));
  Out('[' + TrimLeft('  ') + '][' + TrimRight('  ') + '][' + Trim('') + ']');
  w := TrimLeft('  wide  ');
  OutType(Trim(w));
  Out('[' + TrimRight(w) + ']');
  Out('[' + TrimLeft(w) + ']');
  OutType(Trim(12));
  s := '  ы  ';
  Out('[' + Trim(s) + '][' + s + ']');
end.
