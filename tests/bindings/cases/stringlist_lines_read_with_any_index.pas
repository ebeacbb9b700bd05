program p;
{ A line read inside an expression is the line its index names, whatever
  the index holds: an integer, a Variant holding a number or the text of
  one, a number too wide for an integer's type, the value of an
  expression. An index that names no line is the list's own error. }
function ReadWithATextPastTheEnd: Integer;
var v: Variant;
begin
  v := '7';
  Result := 0;
  if Lines.Strings[v] = 'x' then Result := 1;
end;
var L: TStringList; v, w: Variant; i: Integer;
begin
  v := 2;
  L := L.Create;
  L.Add('zero');
  L.Add('one');
  L.Add('two');
  Out(L.Strings[v] + '!');
  v := '1';
  Out(L.Strings[v] + '!');
  w := 4294967296;
  w := w - 4294967295;
  Out(L.Strings[w] + '!');
  i := 0;
  Out(L.Strings[i] + L.Strings[i + 2] + L.Strings[L.Count - 2]);
  if L.Strings[v] = 'one' then Out('same');
  Lines.Add('a');
  Try('ReadWithATextPastTheEnd');
  L.Free;
end.
