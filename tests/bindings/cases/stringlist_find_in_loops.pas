program p;
{ Find in a sorted list, again and again with the same text: the position
  follows the list through every change, texts compare without regard to
  case, and a list no longer sorted hands the position back as it came }
var L: TStringList; i, k, c: Integer; found: Boolean;
begin
  L := L.Create;
  L.Sorted := True;
  for i := 0 to 9 do L.Add('line' + IntToStr(10 + i));
  c := 0;
  for i := 1 to 3 do if L.Find('LINE15', k) then c := c + k;
  Out(c);
  L.Add('line00');
  for i := 1 to 3 do found := L.Find('line15', k);
  Out(found);
  Out(k);
  L.Delete(0);
  for i := 1 to 3 do found := L.Find('line15', k);
  Out(k);
  for i := 1 to 3 do found := L.Find('line155', k);
  Out(found);
  Out(k);
  L.Sorted := False;
  k := 3;
  found := L.Find('line15', k);
  Out(found);
  Out(k);
  L.Free;
end.
