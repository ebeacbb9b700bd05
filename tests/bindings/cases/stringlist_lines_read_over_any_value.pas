program p;
{ A line read takes the place of whatever the variable held: a number, a
  text of its own, a text it shares with another variable, the same line
  read before, another line of the list, the line's old text that only the
  variable still holds. The other holders keep their values, and the line
  keeps its text when the variable changes after. Length measures a line,
  an empty line and a line of Cyrillic letters by their bytes, and a value
  that is no text by its text. A line written after lookups is found by
  the next lookup, and its old text is not. }
var L: TStringList; v, w: Variant; s, t: String; i, c: Integer;
begin
  L := L.Create;
  L.Add('zero');
  L.Add('');
  L.Add('два');
  v := 12;
  v := L.Strings[0];
  OutType(v);
  t := 'own';
  s := t;
  s := L.Strings[2];
  Out(s + '|' + t);
  s := L.Strings[2];
  s := L.Strings[2];
  s := s + '!';
  Out(s + '|' + L.Strings[2]);
  w := L.Strings[0];
  v := L.Strings[0];
  v := L.Strings[1];
  Out(w + '|' + v + '|' + L.Strings[0]);
  L.Strings[0] := 'nought';
  Out(w + '|' + L.Strings[0]);
  s := L.Strings[0];
  L.Strings[0] := 'x';
  s := L.Strings[0];
  Out(s + '|' + L.Strings[0]);
  for i := 0 to 2 do s := L.Strings[2 - i];
  s := s + '.';
  Out(s + '|' + L.Strings[0]);
  c := 0;
  for i := 0 to L.Count - 1 do c := c + Length(L.Strings[i]);
  Out(c);
  v := 12345;
  Out(Length(v) + Length(L.Strings[2] + 'ab'));
  L.Add('b');
  c := L.IndexOf('b') + L.IndexOf('b') + L.IndexOf('b');
  s := 'c';
  L.Strings[3] := s;
  Out(IntToStr(c) + ' ' + IntToStr(L.IndexOf('b')) + ' ' + IntToStr(L.IndexOf('c')));
  L.Free;
end.
