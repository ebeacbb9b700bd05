program p;
type TPoint = class
  X: Integer;
  Y: Integer;
  Name: String;
end;
type TSegment = class
  A: TPoint;
  B: TPoint;
end;
var seg: TSegment; q: TPoint; i: Integer;
begin
  seg := New('TSegment');
  seg.A := New('TPoint');
  seg.B := New('TPoint');
  seg.A.X := 0;
  seg.B.Y := 10;
  for i := 1 to 5 do
  begin
    seg.A.X := seg.A.X + i;
    seg.B.Y := seg.A.X mod 4 + seg.B.Y;
  end;
  Print(seg.A.X);
  Print(seg.B.Y);
  Print(seg.A.Y);
  seg.B.Name := 'text';
  seg.B.Name := seg.B.Name + 's';
  Print(seg.B.Name);
  seg.B.Name := 'a' + seg.B.Name;
  Print(seg.B.Name);
  q := seg.B;
  seg.A := seg.B;
  seg.A.Name := 'other';
  Print(q.Name);
  Free(q);
  seg.A.Name := 'gone';
end.
